/*
 * Builds real message widgets from call and link data and checks their text, layout, toasts and
 * opened addresses. The widgets reach a chat double through an SDK logged in as "me", and opened
 * links go to a scripted plugin that records the calls. init() makes a new window, service and
 * client for each test and cleanup() takes them down again, while the plugin host lasts for the
 * whole class. Name lookups, link taps and blinking need the event loop, so their results are
 * awaited with the QTRY macros.
 */
#include "ChatServiceDouble.h"
#include "ScriptedPlugin.h"
#include "ShownToasts.h"
#include "SuiteMain.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "chat/elements/CallMessageItem.h"
#include "chat/elements/CustomLinkOpener.h"
#include "chat/elements/CustomMessageElem.h"
#include "chat/elements/GroupCallMessageItem.h"
#include "platform/chat/ChatClientManager.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/net/NetworkChatSdk.h"
#include "widgets/overlay/Toast.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTest>

using namespace kolvane::chat;
using namespace kolvane::channels;
using Json = nlohmann::ordered_json;

namespace {
const QByteArray Key = "custom-message-views-key";
constexpr qint64 AppId = 1400000001;
const QString Group = QStringLiteral("g_calls");

// Leaves out room_id, is_group and timeout, so the views also get by without these fields.
// call_end is written only when callEnd has a value, because its presence can turn the label into
// a duration.
QString callData(qint64 actionType, const Json& command, std::optional<qint64> callEnd = {}, int callType = 1,
    QStringList invitees = { QStringLiteral("b") })
{
    Json inner { { "call_type", callType }, { "data", command } };
    if (callEnd)
        inner["call_end"] = *callEnd;
    // QString has to be converted for the JSON library, so the list is filled by hand. Starting
    // from array() keeps an empty list as [] and not null.
    Json list = Json::array();
    for (const QString& id : invitees)
        list.push_back(id.toStdString());
    Json outer { { "inviter", "a" }, { "inviteeList", list }, { "inviteID", "i1" }, { "actionType", actionType },
        { "data", inner.dump() } };
    return QString::fromStdString(outer.dump());
}

// isSelf decides the side of a bubble and whether a group hang-up is shown, so each test sets it.
// An empty groupID leaves the message one-to-one.
ChatMessage shownMessage(const QString& data, std::optional<bool> isSelf, const QString& groupID = {})
{
    ChatMessage m;
    m.msgID = QStringLiteral("m1");
    m.elemType = ElemType::Custom;
    m.customElem = ChatCustomElem { data, QString(), QString() };
    m.isSelf = isSelf;
    m.groupID = groupID;
    return m;
}

} // namespace

// The custom message views: call bubbles, group call tips with the member
// lookup over the chat double, link taps through a scripted opener.
class TestCustomMessageViews : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPluginHost> m_host;
    // Declared after m_host, so it would be destroyed before it. cleanupTestCase() therefore
    // resets the host early, while the plugin it holds a pointer to still exists.
    ScriptedPlugin m_opener;
    std::unique_ptr<ChatServiceDouble> m_service;
    std::unique_ptr<QWidget> m_window;

    // Uses m_service, so it can be called only after init() has created it. An empty nick is
    // allowed and makes group tips fall back to the ID.
    void addUser(const QString& id, const QString& nick)
    {
        ChatUserInfo user;
        user.userID = id;
        user.nickName = nick;
        m_service->engine().addUser(user);
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_host = std::make_unique<TestPluginHost>();
        m_host->replace(plugin::UrlOpener, &m_opener);
    }

    void init()
    {
        // The plugin outlives the single test, so its recorded calls and its reply are reset here.
        // anOpenerErrorShowsTheNotice() leaves a failing reply behind.
        m_opener.calls.clear();
        m_opener.on("openUrl", [](const QVariantList&) { return ChannelReply::success(true); });
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 600);
        m_window->show();
        m_service = std::make_unique<ChatServiceDouble>(Key, AppId);
        QString error;
        QVERIFY2(m_service->start(0, &error), qPrintable(error));
        addUser(QStringLiteral("me"), QStringLiteral("我"));
        addUser(QStringLiteral("a"), QStringLiteral("阿明"));
        // b and c get no nickname; the "accept by two" row relies on this to see IDs in its tip.
        addUser(QStringLiteral("b"), QString());
        addUser(QStringLiteral("c"), QString());
        ChatGroupInfo group;
        group.groupID = Group;
        group.groupType = GroupType::Work;
        group.groupName = QStringLiteral("通话群");
        QVERIFY(m_service->engine()
                    .createGroup(
                        group, { QStringLiteral("me"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c") })
                    .ok());
        NetworkChatOptions options;
        // The double's own certificate is given to the SDK as an authority. It and the URL are
        // read only after start() has succeeded.
        options.caCertificates = QSslCertificate::fromData(m_service->certificatePem(), QSsl::Pem);
        ChatClientManager::instance().install(std::make_unique<NetworkChatSdk>(m_service->url(), options));
        // The client has to be installed and initialized before it can log in. The signature comes
        // from the same double and for the same user ID.
        QVERIFY(runTask(ChatClientManager::instance().sdk().initSdk(AppId, nullptr)).ok());
        QVERIFY(runTask(ChatClientManager::instance().sdk().login(
                            QStringLiteral("me"), m_service->signatureFor(QStringLiteral("me"))))
                    .ok());
    }

    // The window goes first, so that the views parented to it are destroyed while the client is
    // still installed. The client then goes before the service it was connected to.
    void cleanup()
    {
        m_window.reset();
        ChatClientManager::resetForTest();
        m_service.reset();
    }

    void cleanupTestCase() { m_host.reset(); }

    // A peer's bubble has its icon at layout index 0 and the text after it; an own bubble has them
    // the other way round. Own video calls have a separate icon, while voice_call serves both
    // sides.
    void oneToOneCallBubbles_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("isSelf");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<bool>("iconFirst");
        QTest::newRow("own voice call of 65 s")
            << callData(1, Json { { "cmd", "hangup" } }, 65) << true << "通话时间：01:05"
            << "voice_call" << false;
        QTest::newRow("peer's cancelled video call")
            << callData(2, Json { { "cmd", "videoCall" } }, {}, 2) << false << "取消通话"
            << "video_call" << true;
        QTest::newRow("own video call") << callData(1, Json { { "cmd", "videoCall" } }, {}, 2) << true << "发起通话"
                                        << "video_call_self" << false;
        QTest::newRow("excluded hang-up: icon only")
            << callData(1, Json { { "cmd", "hangup" }, { "excludeFromHistoryMessage", "x" } }) << false << ""
            << "voice_call" << true;
    }
    void oneToOneCallBubbles()
    {
        QFETCH(QString, data);
        QFETCH(bool, isSelf);
        QFETCH(QString, text);
        QFETCH(QString, icon);
        QFETCH(bool, iconFirst);
        CallMessageItem item(ChatCustomElem { data, QString(), QString() }, isSelf);
        QCOMPARE(item.text(), text);
        auto* row = qobject_cast<QHBoxLayout*>(item.layout());
        QVERIFY(row);
        QCOMPARE(row->itemAt(iconFirst ? 0 : 1)->widget()->objectName(), icon);
        // The item itself is never shown, so isVisible() would be false for the label in each row.
        // isVisibleTo() asks whether it would appear along with the item, and an empty text has to
        // hide it.
        QCOMPARE(item.findChild<QLabel*>(QStringLiteral("callText"))->isVisibleTo(&item), !text.isEmpty());
    }

    void groupCallTips_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<bool>("isSelf");
        QTest::addColumn<QString>("tip");
        QTest::newRow("invitation: inviter's nickname")
            << callData(1, Json { { "cmd", "audioCall" } }) << false << "阿明 发起通话";
        // The duration is 2 * 60 + 5 seconds, hence "02:05", and the tip carries no name.
        QTest::newRow("peer's hang-up of 125 s")
            << callData(1, Json { { "cmd", "hangup" } }, 125) << false << "通话时间：02:05";
        QTest::newRow("peer's hang-up") << callData(1, Json { { "cmd", "hangup" } }) << false << "通话结束";
        QTest::newRow("cancel") << callData(2, Json { { "cmd", "audioCall" } }) << false << "取消通话";
        QTest::newRow("accept by two, ids for names")
            << callData(3, Json { { "cmd", "audioCall" } }, {}, 1, { "b", "c" }) << false << "b、c 接受通话";
        // This ID belongs to no member, so the name part is empty and the blank in front of the
        // label remains.
        QTest::newRow("timeout, nobody found")
            << callData(5, Json { { "cmd", "audioCall" } }, {}, 1, { "nobody" }) << false << " 超时未接听";
    }
    void groupCallTips()
    {
        QFETCH(QString, data);
        QFETCH(bool, isSelf);
        QFETCH(QString, tip);
        GroupCallMessageItem item(shownMessage(data, isSelf, Group));
        QVERIFY(item.isShown());
        // Tips with names are complete only after the member lookup has answered, so the
        // comparison is repeated while events run.
        QTRY_COMPARE(item.text(), tip);
    }

    void groupInvitationReadsCustomUntilTheLookupAnswers()
    {
        GroupCallMessageItem item(shownMessage(callData(1, Json { { "cmd", "audioCall" } }), false, Group));
        // This has to be a plain comparison right after construction. Waiting here would run the
        // event loop and let the nickname replace the placeholder.
        QCOMPARE(item.text(), QStringLiteral("[自定义]"));
        QTRY_COMPARE(item.text(), QStringLiteral("阿明 发起通话"));
    }

    // A peer's hang-up is shown as a tip, but the user's own one is not, and the hidden item has
    // to take up no space.
    void ownGroupHangUpIsHidden()
    {
        GroupCallMessageItem item(shownMessage(callData(1, Json { { "cmd", "hangup" } }, 30), true, Group));
        QVERIFY(!item.isShown());
        QCOMPARE(item.size(), QSize(0, 0));
    }

    // There are three outcomes: http and https addresses are opened, a missing or different scheme
    // gives a toast, and an empty address gives neither.
    void linkTaps_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("toast");
        QTest::newRow("https") << "https://example.com/a?b=1" << true << "";
        QTest::newRow("http") << "http://example.com" << true << "";
        QTest::newRow("no scheme") << "example.com" << false << "无法打开URL";
        QTest::newRow("file") << "file:///etc/passwd" << false << "无法打开URL";
        QTest::newRow("javascript") << "javascript:alert(1)" << false << "无法打开URL";
        QTest::newRow("empty") << "" << false << "";
    }
    void linkTaps()
    {
        QFETCH(QString, address);
        QFETCH(bool, opened);
        QFETCH(QString, toast);
        const QString data
            = QString::fromStdString(Json { { "link", address.toStdString() }, { "text", "样片在这里" } }.dump());
        // The window is the parent and owns the view, so nothing is deleted here and cleanup()
        // frees both.
        auto* view = new CustomMessageElem(shownMessage(data, false), false, {}, {}, m_window.get());
        view->show();
        QCOMPARE(view->kind(), CustomMessageKind::Link);
        auto* details = view->findChild<QLabel*>(QStringLiteral("linkDetails"));
        QVERIFY(details);
        // The label holds rich text, so the two arrows appear in their escaped form.
        QCOMPARE(details->text().contains(QStringLiteral("查看详情 &gt;&gt;")), true);
        // Emitting the signal stands in for a click. Its "#" is not the address: the opener has to
        // receive the link from the message.
        emit details->linkActivated(QStringLiteral("#"));
        if (opened) {
            QTRY_COMPARE(m_opener.calls.size(), 1);
            QCOMPARE(m_opener.calls.first().arguments, QVariantList { address });
        } else if (!toast.isEmpty()) {
            QTRY_COMPARE(toastsShownIn(m_window.get()), QStringList { toast });
            QVERIFY(m_opener.calls.isEmpty());
        } else {
            // With no event to wait for, pending work is run once before checking that neither a
            // call nor a toast appeared.
            QCoreApplication::processEvents();
            QVERIFY(m_opener.calls.isEmpty());
            QVERIFY(toastsShownIn(m_window.get()).isEmpty());
        }
    }

    void webLinkWithoutSchemeOpensOverHttp()
    {
        const QString extension = QStringLiteral(
            "{\"title\":\"样片 \",\"hyperlinks_text\":{\"key\":\"点这里\",\"value\":\"example.com/x\"}}");
        ChatMessage message = shownMessage(QString(), false);
        message.customElem->extension = extension;
        auto* view = new CustomMessageElem(message, false, {}, {}, m_window.get());
        QCOMPARE(view->kind(), CustomMessageKind::WebLink);
        emit view->findChild<QLabel*>(QStringLiteral("webLinkLabel"))->linkActivated(QStringLiteral("#"));
        QTRY_COMPARE(m_opener.calls.size(), 1);
        QCOMPARE(m_opener.calls.first().arguments, QVariantList { QStringLiteral("http://example.com/x") });
    }

    void anOpenerErrorShowsTheNotice()
    {
        m_opener.on("openUrl", [](const QVariantList&) { return ChannelReply::failure(QStringLiteral("no browser")); });
        QWidget* context = m_window.get();
        // The address is one that linkTaps() expects to open, so the false result comes from the
        // opener's failed reply. The toast is the same as for a refused address.
        QVERIFY(!runTask(CustomLinkOpener::open(context, QStringLiteral("https://example.com"))));
        QTRY_COMPARE(toastsShownIn(m_window.get()), QStringList { QStringLiteral("无法打开URL") });
    }

    void aJumpBlinksOnceAndClearsTheTarget()
    {
        int cleared = 0;
        // The second argument asks for a jump from the start, and the callback counts how often
        // the view reports the target as cleared.
        auto* view = new CustomMessageElem(
            shownMessage(QStringLiteral("group_create"), true), true, [&cleared] { ++cleared; }, {}, m_window.get());
        QTRY_VERIFY(view->isBlinking());
        QCOMPARE(cleared, 1);
        QVERIFY(view->blinkFlag());
        // A second jump while blinking only clears the target.
        view->setShowJump(true);
        // Compared without waiting, so the callback has to run inside setShowJump() itself.
        QCOMPARE(cleared, 2);
        QTRY_VERIFY_WITH_TIMEOUT(!view->isBlinking(), 5000);
        QVERIFY(!view->blinkFlag());
    }
};

KOLVANE_TEST_CLASS(TestCustomMessageViews)
#include "test_custom_message_views.moc"
