#include "ChatServiceDouble.h"
#include "MemoryPreferences.h"
#include "MessageCapture.h"
#include "PlatformDouble.h"
#include "SuiteMain.h"
#include "TestPlatform.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "UserSigEndpoint.h"
#include "chat/startup/InitStep.h"
#include "chat/startup/InitTxim.h"
#include "chat/startup/TximListener.h"
#include "chat/state/LoginUserInfo.h"
#include "demo/ChatDemo.h"
#include "platform/chat/ChatClientManager.h"
#include "platform/chat/ChatEngine.h"
#include "platform/chat/InProcessChatSdk.h"
#include "platform/chat/kit/ChatKitCore.h"
#include "platform/chat/kit/ChatServiceLocator.h"
#include "platform/chat/kit/ChatThemeModel.h"
#include "platform/chat/net/NetworkChatSdk.h"
#include "services/core/ConstConfig.h"
#include "services/core/ConstantUserId.h"
#include "services/core/GlobalData.h"
#include "services/core/Settings.h"
#include "services/core/Storage.h"
#include "services/core/TlsTrust.h"
#include "services/core/TokenService.h"
#include "services/txim/tximService.h"
#include "widgets/overlay/FriendRequestNotice.h"
#include "widgets/overlay/Toast.h"

#include <QLabel>
#include <QScopeGuard>
#include <QTest>

using namespace kolvane::chat;
using Json = nlohmann::ordered_json;

namespace {
const QString TximSalt = QStringLiteral("txim-salt");
const QByteArray ChatKey = "chat-service-key-for-tests";
const QString SigPath = QStringLiteral("/mobileapp/common/usersig/get_user_sig");

QStringList chatToasts(QWidget* window)
{
    QStringList texts;
    for (QLabel* label : window->findChildren<QLabel*>(QStringLiteral("chatToast")))
        texts.append(label->text());
    return texts;
}
} // namespace

class TestInitTxim : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPluginHost> m_host;
    MemoryPreferences m_preferences;
    PlatformDouble m_platform { TximSalt };
    std::unique_ptr<ChatEngine> m_engine;
    InProcessChatSdk* m_sdk = nullptr;
    std::unique_ptr<QWidget> m_window;

    void signIn(qint64 userId)
    {
        runTask(ConstantUserId::setData(userId));
        runTask(TokenService::setData(QStringLiteral("session-token")));
        GlobalData::userId = userId;
        GlobalData::token = QStringLiteral("session-token");
    }

    static NetworkChatOptions clientOptions(const ChatServiceDouble& service)
    {
        NetworkChatOptions options;
        options.caCertificates = QSslCertificate::fromData(service.certificatePem(), QSsl::Pem);
        options.reconnectDelaysMs = QList<int>({ 20, 40 });
        return options;
    }

    void installNetworkClient(const ChatServiceDouble& service)
    {
        m_sdk = nullptr;
        ChatClientManager::instance().install(std::make_unique<NetworkChatSdk>(service.url(), clientOptions(service)));
    }

    // The platform loses its signature replies and the start-up asks again
    // after `delaysMs`, until the returned guard goes.
    auto loseSignatureReplies(QList<int> delaysMs)
    {
        m_platform.server().loseRepliesTo({ SigPath });
        InitTxim::setSignatureRetryDelaysMs(std::move(delaysMs));
        return qScopeGuard([this] {
            m_platform.server().loseRepliesTo({});
            InitTxim::setSignatureRetryDelaysMs({ 1000, 2000, 4000, 8000, 16000, 30000 });
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(useTestPlatform(m_platform, &error), qPrintable(error));
        m_host = std::make_unique<TestPluginHost>();
        m_host->replace(kolvane::channels::plugin::Preferences, &m_preferences);
        UserSigEndpoint::install(m_platform, ChatKey, 1400000001, QStringLiteral("token-from-sig"));
    }

    void init()
    {
        Storage::resetForTest(QStringLiteral("kolvanedisk-tst-init-txim"));
        runTask(Storage::init());
        ConstConfig::resetForTest();
        ConstConfig::TximAppId = 1400000001;
        GlobalData::resetForTest();
        TximListener::resetForTest();
        ChatKitCore::resetForTest();
        ChatServiceLocator::resetForTest();
        ChatThemeModel::resetForTest();
        ChatServiceLocator::instance().registerSingleton(std::make_shared<LoginUserInfo>());
        m_engine = std::make_unique<ChatEngine>();
        m_engine->setSignatureKey(ChatKey);
        auto sdk = std::make_unique<InProcessChatSdk>(*m_engine);
        m_sdk = sdk.get();
        ChatClientManager::instance().install(std::move(sdk));
        m_platform.clearRecords();
        m_window = std::make_unique<QWidget>();
        m_window->resize(1000, 600);
        m_window->show();
        QApplication::setActiveWindow(m_window.get());
    }

    void cleanup()
    {
        TximListener::resetForTest();
        ChatClientManager::resetForTest();
        m_engine.reset();
        m_window.reset();
        runTask(TokenService::clearData());
        runTask(ConstantUserId::clearData());
    }

    void aSessionSignsTheChatUserInAndInstallsTheListeners()
    {
        signIn(42);
        InitTxim start;
        runTask(start.initIMSDKAndAddIMListeners());
        QVERIFY(start.isInitialized());

        const QList<RecordedRequest> sig = m_platform.acceptedTo(SigPath);
        QCOMPARE(sig.size(), 1);
        QCOMPARE(sig.first().query, (QList<QPair<QString, QString>> { { "user_id", "txim42" } }));
        QTRY_VERIFY(m_engine->isSignedIn(QStringLiteral("txim42")));
        QVERIFY(TximListener::instance().isInstalled());
        // The reply's token is the session's now.
        QCOMPARE(runTask(TokenService::getData()), QStringLiteral("token-from-sig"));
        QCOMPARE(
            ChatThemeModel::instance().theme(), ChatTheme::builtInDarkTheme().overlaidOn(ChatTheme::defaultTheme()));
    }

    void theAppThemeStaysAcrossSignIns()
    {
        InitStep::setTheme();
        const ChatTheme applied = ChatThemeModel::instance().theme();
        QCOMPARE(applied.primaryColor, QColor::fromRgba(0xFF00449E));
        QCOMPARE(applied.lightPrimaryColor, QColor::fromRgba(0xFF3371CD));
        QCOMPARE(applied.inputFillColor, QColor::fromRgba(0xFFEDEDED));
        QCOMPARE(applied.conversationItemBgColor, QColor::fromRgba(0xFF202020));
        QCOMPARE(applied.chatBgColor, QColor::fromRgba(0xFF202020));
        QCOMPARE(applied.desktopMessageInputBgColor, QColor::fromRgba(0xFF7F7F7F));
        QCOMPARE(applied.chatHeaderBgColor, QColor::fromRgba(0xFF7E91FA));
        QCOMPARE(applied.chatMessageTextColor, QColor(Qt::white));
        QCOMPARE(applied.selfMessageBgColor, QColor::fromRgba(0xFF333333));
        QCOMPARE(applied.othersMessageBgColor, QColor::fromRgba(0xFF333333));
        QCOMPARE(applied.jumpTongueBgColor, QColor::fromRgba(0xFFF44336));
        // Roles the app leaves alone keep the kit's defaults.
        QCOMPARE(applied.badgeColor, ChatTheme::defaultTheme().badgeColor);

        // A sign-in later in the run starts the chat again, and again: the
        // colours the reader had stay.
        for (int signIns = 0; signIns < 2; ++signIns) {
            signIn(42);
            InitTxim afterSignIn;
            runTask(afterSignIn.initIMSDKAndAddIMListeners());
            QVERIFY(afterSignIn.isInitialized());
            QCOMPARE(ChatThemeModel::instance().theme(), applied);
        }
    }

    void withoutAUserNoSignatureIsAskedAndNobodySignsIn()
    {
        InitTxim start;
        runTask(start.initIMSDKAndAddIMListeners());
        QVERIFY(start.isInitialized());
        QVERIFY(m_platform.acceptedTo(SigPath).isEmpty());
        QVERIFY(!m_sdk->operations().contains(QStringLiteral("login")));
        QVERIFY(!TximListener::instance().isInstalled());
    }

    void aNegativeIdAsksNothingButStillTriesTheSignIn()
    {
        signIn(-5);
        InitTxim start;
        MessageCapture console;
        runTask(start.initIMSDKAndAddIMListeners());
        QVERIFY(m_platform.acceptedTo(SigPath).isEmpty());
        QTRY_VERIFY(m_sdk->operations().contains(QStringLiteral("login")));
        // The refusal arrives as an interface error with its toast.
        QTRY_VERIFY(console.contains(QStringLiteral("Error from TUIKit: ")));
        QTRY_COMPARE(chatToasts(m_window.get()).size(), 1);
    }

    void aFailedInitialisationSaysSoAndSignsNobodyIn()
    {
        signIn(42);
        ChatInjectedFailure failure;
        failure.code = 6013;
        failure.desc = QStringLiteral("sdk not ready");
        m_sdk->injectFailure(QStringLiteral("initSdk"), failure);
        InitTxim start;
        runTask(start.initIMSDKAndAddIMListeners());
        QVERIFY(!start.isInitialized());
        QCOMPARE(chatToasts(m_window.get()), QStringList { QStringLiteral("即时通信 SDK初始化失败") });
        QVERIFY(!m_sdk->operations().contains(QStringLiteral("login")));
        QVERIFY(!TximListener::instance().isInstalled());
    }

    void aSignatureReplyThatDoesNotParseStillStoresItsToken()
    {
        signIn(42);
        m_platform.on("GET", SigPath, [](const RecordedRequest&) {
            Json data = Json::object();
            data["sig"] = 5;
            return PlatformDouble::json(PlatformDouble::envelope(0, data, "success", "token-kept"));
        });
        MessageCapture console;
        QCOMPARE(runTask(InitTxim::getUserSig()), std::optional<QString>());
        QCOMPARE(runTask(TokenService::getData()), QStringLiteral("token-kept"));
        QVERIFY(console.contains(QStringLiteral("Failed to get user sig")));
        UserSigEndpoint::install(m_platform, ChatKey, 1400000001, QStringLiteral("token-from-sig"));
    }

    void signedInElsewhereEndsTheSession()
    {
        signIn(42);
        InitTxim start;
        runTask(start.initIMSDKAndAddIMListeners());
        QTRY_VERIFY(m_engine->isSignedIn(QStringLiteral("txim42")));

        // The same chat user signs in on another device.
        InProcessChatSdk elsewhere(*m_engine);
        ChatSdkListener quiet;
        QVERIFY(runTask(elsewhere.initSdk(1400000001, &quiet)).ok());
        const QString sig = runTask(InitTxim::getUserSig()).value_or(QString());
        QVERIFY(!sig.isEmpty());
        QVERIFY(runTask(elsewhere.login(QStringLiteral("txim42"), sig)).ok());

        QTRY_VERIFY(!m_window->findChildren<Toast*>().isEmpty());
        QCOMPARE(m_window->findChildren<Toast*>().first()->text(), QStringLiteral("您的账号已在其他设备登录"));
        // Each is a later step of the sign-out than the last.
        QTRY_VERIFY(!runTask(TokenService::isUserLoggedIn()));
        QTRY_COMPARE(runTask(ConstantUserId::getData()), 0);
        QTRY_COMPARE(m_host->window().minimumSize(), QSize(400, 500));
    }

    void overTheNetworkTheAccountSignsInAndCountsItsUnread()
    {
        ChatServiceDouble service(ChatKey, 1400000001);
        QString error;
        QVERIFY2(service.start(0, &error), qPrintable(error));
        ChatDemo::install(service, 42);
        installNetworkClient(service);
        signIn(42);
        InitTxim start;
        runTask(start.initIMSDKAndAddIMListeners());
        QTRY_VERIFY(service.engine().isSignedIn(QStringLiteral("txim42")));
        QTRY_VERIFY(GlobalData::tximTotalUnreadMessageCount().value() > 0);
        QCOMPARE(GlobalData::tximTotalUnreadMessageCount().value(),
            runTask(ChatKitCore::instance().sdk().getTotalUnreadMessageCount()).data);
        QVERIFY(chatToasts(m_window.get()).isEmpty());
        QVERIFY(m_window->findChildren<Toast*>().isEmpty());
        const auto login = service.requests().first();
        QCOMPARE(login.operation, QStringLiteral("login"));
        QVERIFY(!login.arguments.contains("userSig"));
        QCOMPARE(login.arguments["hasUserSig"].get<bool>(), true);
        // Someone waits to join the demo's photographers' group.
        const auto requests = runTask(ChatKitCore::instance().sdk().getGroupApplicationList());
        QVERIFY(requests.ok());
        QCOMPARE(requests.data.size(), 1);
        QCOMPARE(requests.data.first().groupID, ChatDemo::DiscussGroup);
        QCOMPARE(requests.data.first().handleStatus, 0);
        // The demo's new customer asks to be a friend a little after the sign-in.
        QTRY_COMPARE_WITH_TIMEOUT(GlobalData::tximTotalUnreadFriendApplicationCount().value(), 1, 10000);
    }

    void aStartUpWhileTheServersAreAwaySignsInOnceTheyAreBack()
    {
        ChatServiceDouble service(ChatKey, 1400000001);
        QString error;
        QVERIFY2(service.start(0, &error), qPrintable(error));
        service.refuseConnections(true);
        installNetworkClient(service);
        const auto restore = loseSignatureReplies({ 50, 100 });
        signIn(42);
        InitTxim start;
        runTask(start.initIMSDKAndAddIMListeners());
        QVERIFY(start.isInitialized());
        // The signature is asked for again and again meanwhile.
        QTRY_VERIFY(m_platform.acceptedTo(SigPath).size() >= 3);
        QVERIFY(!service.engine().isSignedIn(QStringLiteral("txim42")));

        m_platform.server().loseRepliesTo({});
        service.refuseConnections(false);
        QTRY_VERIFY_WITH_TIMEOUT(service.engine().isSignedIn(QStringLiteral("txim42")), 10000);
        // The client has the answer too: a call waits behind its sign-in,
        // which thus ends before the client goes.
        QVERIFY(runTask(ChatKitCore::instance().sdk().getTotalUnreadMessageCount()).ok());
        // Signed in with the signature, never without one.
        for (const auto& request : service.requests()) {
            if (request.operation == QLatin1String("login"))
                QCOMPARE(request.arguments["hasUserSig"].get<bool>(), true);
        }
        QVERIFY(chatToasts(m_window.get()).isEmpty());
    }

    void aRetryEndsWithTheSession()
    {
        const auto restore = loseSignatureReplies({ 50 });
        signIn(42);
        InitTxim start;
        runTask(start.initIMSDKAndAddIMListeners());
        QTRY_VERIFY(m_platform.acceptedTo(SigPath).size() >= 2);
        // Signed out of the app: nobody asks any more, nobody signs in.
        GlobalData::token.reset();
        GlobalData::userId = 0;
        QTest::qWait(200);
        const auto asked = m_platform.acceptedTo(SigPath).size();
        m_platform.server().loseRepliesTo({});
        QTest::qWait(300);
        QCOMPARE(m_platform.acceptedTo(SigPath).size(), asked);
        QVERIFY(!m_sdk->operations().contains(QStringLiteral("login")));
    }

    void overTheNetworkSignedInElsewhereEndsTheSession()
    {
        ChatServiceDouble service(ChatKey, 1400000001);
        QString error;
        QVERIFY2(service.start(0, &error), qPrintable(error));
        installNetworkClient(service);
        signIn(42);
        InitTxim start;
        runTask(start.initIMSDKAndAddIMListeners());
        QTRY_VERIFY(service.engine().isSignedIn(QStringLiteral("txim42")));

        NetworkChatSdk elsewhere(service.url(), clientOptions(service));
        ChatSdkListener quiet;
        QVERIFY(runTask(elsewhere.initSdk(1400000001, &quiet)).ok());
        QVERIFY(
            runTask(elsewhere.login(QStringLiteral("txim42"), service.signatureFor(QStringLiteral("txim42")))).ok());

        QTRY_VERIFY(!m_window->findChildren<Toast*>().isEmpty());
        QCOMPARE(m_window->findChildren<Toast*>().first()->text(), QStringLiteral("您的账号已在其他设备登录"));
        QTRY_VERIFY(!runTask(TokenService::isUserLoggedIn()));
        QTRY_COMPARE(m_host->window().minimumSize(), QSize(400, 500));
        // The first device stays out: it does not sign in again and throw the other out.
        QTest::qWait(300);
        QCOMPARE(service.operations().count(QStringLiteral("login")), 2);
        QCOMPARE(m_window->findChildren<Toast*>().size(), 1);
    }

    void errorReports_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("toasts");
        QTest::newRow("@all not supported")
            << int(ChatErrorKind::InterfaceError) << 10004 << "group type Work not support @all"
            << QStringList { "当前群组不支持@全体成员" };
        // The service's English goes to the console only; the user reads the code.
        QTest::newRow("10004 other text")
            << int(ChatErrorKind::InterfaceError) << 10004 << "invalid parameter" << QStringList { "10004" };
        QTest::newRow("text in Chinese") << int(ChatErrorKind::InterfaceError) << 6014 << "即时通信 SDK未登录"
                                         << QStringList { "即时通信 SDK未登录" };
        QTest::newRow("-1 silent") << int(ChatErrorKind::InterfaceError) << -1 << "failed" << QStringList {};
        QTest::newRow("-4 silent") << int(ChatErrorKind::InterfaceError) << -4 << "not initialised" << QStringList {};
        QTest::newRow("no text shows the code")
            << int(ChatErrorKind::InterfaceError) << 1002 << QString() << QStringList { "1002" };
        QTest::newRow("information") << int(ChatErrorKind::Information) << 0 << "已复制" << QStringList { "已复制" };
        QTest::newRow("internal prints only") << int(ChatErrorKind::Internal) << 0 << "boom" << QStringList {};
    }
    void errorReports()
    {
        QFETCH(int, kind);
        QFETCH(int, code);
        QFETCH(QString, text);
        QFETCH(QStringList, toasts);
        ChatErrorReport report;
        report.kind = ChatErrorKind(kind);
        report.code = code;
        if (!text.isNull()) {
            report.errorText = text;
            report.infoRecommendText = text;
        }
        report.stackTrace = QStringLiteral("stack of the kit");
        MessageCapture console;
        InitTxim::onErrorReport(report);
        QCOMPARE(chatToasts(m_window.get()), toasts);
        if (report.kind == ChatErrorKind::InterfaceError)
            QVERIFY(console.contains(QStringLiteral("Error from TUIKit: %1, Code: %2")
                                         .arg(text.isNull() ? QStringLiteral("null") : text)
                                         .arg(code)));
        if (report.kind == ChatErrorKind::Internal)
            QVERIFY(console.contains(QStringLiteral("stack of the kit")));
    }

    void countersFollowTheEventsAndListenersAreAddedOnce()
    {
        signIn(42);
        InitTxim first;
        runTask(first.initIMSDKAndAddIMListeners());
        InitTxim second;
        runTask(second.initIMSDKAndAddIMListeners());
        QVERIFY(TximListener::instance().isInstalled());

        GlobalData::tximTotalUnreadFriendApplicationCount().setValue(9);
        QList<ChatFriendApplication> three;
        for (int i = 0; i < 3; ++i)
            three.append(ChatFriendApplication());
        TximListener::instance().onFriendApplicationListAdded(three);
        QCOMPARE(GlobalData::tximTotalUnreadFriendApplicationCount().value(), 3);
        QCOMPARE(m_window->findChildren<FriendRequestNotice*>().size(), 1);

        TximListener::instance().onTotalUnreadMessageCountChanged(17);
        QCOMPARE(GlobalData::tximTotalUnreadMessageCount().value(), 17);
    }

    void aProfileWithoutAFaceGetsADefaultAvatar()
    {
        signIn(42);
        InitTxim start;
        runTask(start.initIMSDKAndAddIMListeners());
        QTRY_VERIFY(m_engine->isSignedIn(QStringLiteral("txim42")));
        const auto user = LoginUserInfo::registered();
        ChatUserInfo info;
        info.userID = QStringLiteral("txim42");
        user->setLoginUserInfo(info);
        QTRY_VERIFY(LoginUserInfo::defaultAvatarList.contains(user->userInfo().faceUrl));
        QTRY_VERIFY(m_sdk->operations().contains(QStringLiteral("setSelfInfo")));
    }

    void sendingToAGroupAndItsFailures_data()
    {
        QTest::addColumn<QString>("groupId");
        QTest::addColumn<bool>("failCreation");
        QTest::addColumn<bool>("sent");
        QTest::addColumn<QString>("failureDesc");
        QTest::addColumn<QString>("toast");
        QTest::newRow("member of the order group") << "@KWDX#5" << false << true << QString() << QString();
        // The service's English stays in the log.
        QTest::newRow("not a member") << "@KWDX#6" << false << false << QString() << "发送消息失败";
        QTest::newRow("no such group") << "@KWDX#404" << false << false << QString() << "发送消息失败";
        QTest::newRow("creation fails") << "@KWDX#5" << true << false << "too long"
                                        << "创建消息失败";
        QTest::newRow("creation fails, said in Chinese") << "@KWDX#5" << true << false << "消息过长"
                                                         << "创建消息失败：消息过长";
    }
    void sendingToAGroupAndItsFailures()
    {
        QFETCH(QString, groupId);
        QFETCH(bool, failCreation);
        QFETCH(bool, sent);
        QFETCH(QString, failureDesc);
        QFETCH(QString, toast);
        ChatUserInfo other;
        other.userID = QStringLiteral("txim77");
        m_engine->addUser(other);
        ChatGroupInfo order5;
        order5.groupID = QStringLiteral("@KWDX#5");
        order5.groupName = QStringLiteral("订单5");
        order5.groupType = QStringLiteral("Work");
        QVERIFY(m_engine->createGroup(order5, { QStringLiteral("txim42"), QStringLiteral("txim77") }).ok());
        ChatGroupInfo order6 = order5;
        order6.groupID = QStringLiteral("@KWDX#6");
        QVERIFY(m_engine->createGroup(order6, { QStringLiteral("txim77") }).ok());
        signIn(42);
        InitTxim start;
        runTask(start.initIMSDKAndAddIMListeners());
        QTRY_VERIFY(m_engine->isSignedIn(QStringLiteral("txim42")));
        if (failCreation) {
            ChatInjectedFailure failure;
            failure.code = 8001;
            failure.desc = failureDesc;
            m_sdk->injectFailure(QStringLiteral("createTextMessage"), failure);
        }
        auto* page = new QWidget(m_window.get());
        tximService service;
        QCOMPARE(runTask(service.sendMessage(page, groupId, QStringLiteral("已上传原图"))), sent);
        const QList<Toast*> toasts = m_window->findChildren<Toast*>();
        if (toast.isEmpty()) {
            QVERIFY(toasts.isEmpty());
        } else {
            QCOMPARE(toasts.size(), 1);
            QCOMPARE(toasts.first()->text(), toast);
        }
        QCOMPARE(m_sdk->operations().contains(QStringLiteral("sendMessage")), !failCreation);
    }

    void theUnreadCountIsRefreshed()
    {
        GlobalData::tximTotalUnreadMessageCount().setValue(5);
        tximService service;
        // Nobody is signed in: the failure counts as 0.
        QCOMPARE(runTask(service.freshUnreadMessageCount()), 0);
        QCOMPARE(GlobalData::tximTotalUnreadMessageCount().value(), 0);
    }
};

KOLVANE_TEST_CLASS(TestInitTxim)
#include "tst_init_txim.moc"
