#include "ChatServiceDouble.h"
#include "platform/chat/ChatClientManager.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/kit/ChatStickerReaction.h"
#include "platform/chat/net/ChatFileDownloader.h"
#include "platform/chat/net/ChatWire.h"
#include "platform/chat/net/NetworkChatSdk.h"

#include "SuiteMain.h"
#include "TestTasks.h"

#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <map>
#include <memory>

using namespace kolvane::chat;

namespace {

const QByteArray SdkKey = "network-test-signature-key";
constexpr qint64 SdkAppId = 1400000001;

// Everything one client hears.
struct Ear : ChatSdkListener, ChatConversationListener, ChatMessageListener {
    QStringList events;
    QList<ChatMessage> messages;
    QList<ChatConversation> conversations;
    QList<int> totals;

    void onConnecting() override { events << "connecting"; }
    void onConnectSuccess() override { events << "connected"; }
    void onConnectFailed(int, const QString&) override { events << "failed"; }
    void onKickedOffline() override { events << "kicked"; }
    void onUserSigExpired() override { events << "expired"; }
    void onSyncServerStart() override { events << "syncStart"; }
    void onSyncServerFinish() override { events << "syncFinish"; }
    void onNewConversation(const QList<ChatConversation>& l) override { conversations += l; }
    void onConversationChanged(const QList<ChatConversation>& l) override { conversations += l; }
    void onTotalUnreadMessageCountChanged(int n) override { totals << n; }
    void onRecvNewMessage(const ChatMessage& m) override { messages << m; }
    void onSendMessageProgress(const QString&, int progress) override { progresses << progress; }
    QList<int> progresses;
};

struct ReactionEar : ChatMessageListener {
    int changes = 0;
    void onRecvMessageReactionsChanged(const QList<ChatMessageReactions>&) override { ++changes; }
};

struct Client {
    std::unique_ptr<NetworkChatSdk> sdk;
    Ear ear;
};

ChatMessage textOf(const QString& text)
{
    ChatMessage m;
    m.elemType = ElemType::Text;
    m.textElem = ChatTextElem { text };
    return m;
}

} // namespace

class TestNetworkChatSdk : public QObject {
    Q_OBJECT
    std::unique_ptr<ChatServiceDouble> m_service;
    std::map<QString, std::unique_ptr<Client>> m_clients;

    NetworkChatOptions options(bool trusted = true) const
    {
        NetworkChatOptions o;
        o.connectTimeoutMs = 3000;
        o.requestTimeoutMs = 3000;
        o.reconnectDelaysMs = QList<int>({ 50, 100, 200 });
        if (trusted)
            o.caCertificates = trust();
        return o;
    }

    QList<QSslCertificate> trust() const
    {
        return QSslCertificate::fromData(m_service->certificatePem(), QSsl::Pem)
            + QSslCertificate::fromData(m_service->fileServer()->certificatePem(), QSsl::Pem);
    }

    Client& client(const QString& name, bool trusted = true)
    {
        auto made = std::make_unique<Client>();
        made->sdk = std::make_unique<NetworkChatSdk>(m_service->url(), options(trusted));
        made->sdk->addConversationListener(&made->ear);
        made->sdk->addMessageListener(&made->ear);
        runTask(made->sdk->initSdk(SdkAppId, &made->ear));
        auto& ref = *made;
        m_clients[name] = std::move(made);
        return ref;
    }

    Client& signedIn(const QString& name, const QString& userID)
    {
        auto& c = client(name);
        const auto result = runTask(c.sdk->login(userID, m_service->signatureFor(userID)));
        if (!result.ok())
            qWarning() << "sign-in failed" << result.code << result.desc;
        return c;
    }

    ChatResult<ChatMessage> sendText(Client& from, const QString& to, const QString& text, bool group = false)
    {
        const auto created = runTask(from.sdk->createTextMessage(text));
        ChatSendOptions o;
        o.id = created.data.id;
        (group ? o.groupID : o.receiver) = to;
        return runTask(from.sdk->sendMessage(o));
    }

private Q_SLOTS:
    void init()
    {
        m_service = std::make_unique<ChatServiceDouble>(SdkKey, SdkAppId);
        QString error;
        QVERIFY2(m_service->start(0, &error), qPrintable(error));
        for (const auto* id : { "u1", "u2", "u3" }) {
            ChatUserInfo user;
            user.userID = QString::fromLatin1(id);
            user.nickName = QStringLiteral("用户") + QString::fromLatin1(id);
            m_service->engine().addUser(user);
        }
    }

    void cleanup()
    {
        m_clients.clear();
        m_service.reset();
    }

    void aReactionRefusedFourTimesOnTheWireIsAppliedOnce_data()
    {
        QTest::addColumn<int>("refusals");
        QTest::addColumn<bool>("applied");
        QTest::newRow("four refusals") << 4 << true;
        QTest::newRow("five refusals") << 5 << false;
    }

    void aReactionRefusedFourTimesOnTheWireIsAppliedOnce()
    {
        QFETCH(int, refusals);
        QFETCH(bool, applied);
        auto& peer = signedIn("peer", "u2");
        ReactionEar reactions;
        peer.sdk->addMessageListener(&reactions);
        // The kit's retries go through the process-wide client: the network one here.
        auto own = std::make_unique<NetworkChatSdk>(m_service->url(), options());
        NetworkChatSdk* me = own.get();
        ChatClientManager::instance().install(std::move(own));
        QVERIFY(runTask(me->initSdk(SdkAppId, nullptr)).ok());
        QVERIFY(runTask(me->login(QStringLiteral("u1"), m_service->signatureFor(QStringLiteral("u1")))).ok());
        const auto created = runTask(me->createTextMessage(QStringLiteral("好看")));
        ChatSendOptions o;
        o.id = created.data.id;
        o.receiver = QStringLiteral("u2");
        const QString msgID = runTask(me->sendMessage(o)).data.msgID;
        QVERIFY(!msgID.isEmpty());
        m_service->failNext(QStringLiteral("addMessageReaction"), refusals, 6017, QStringLiteral("busy"));
        m_service->clearRequests();
        const bool done = runTask(ChatStickerReaction::apply(msgID, ChatStickerReaction::reactionID(0), true));
        QCOMPARE(done, applied);
        QCOMPARE(int(m_service->operations().count(QStringLiteral("addMessageReaction"))),
            std::min(refusals + 1, ChatStickerReaction::Attempts));
        const auto on = runTask(peer.sdk->getMessageReactions(QStringList(msgID)));
        QVERIFY(on.ok());
        const int count = on.data.isEmpty() || on.data.first().reactionList.isEmpty()
            ? 0
            : on.data.first().reactionList.first().totalUserCount;
        QCOMPARE(count, applied ? 1 : 0);
        if (applied)
            QTRY_COMPARE(reactions.changes, 1);
        peer.sdk->removeMessageListener(&reactions);
        ChatClientManager::resetForTest();
    }

    void aTextReachesThePeerWithConversationAndUnread()
    {
        auto& a = signedIn("a", "u1");
        auto& b = signedIn("b", "u2");
        QCOMPARE(runTask(a.sdk->getLoginUser()).data, QStringLiteral("u1"));

        const auto sent = sendText(a, "u2", QStringLiteral("你好，样片好了"));
        QCOMPARE(sent.code, 0);
        QVERIFY(!sent.data.msgID.isEmpty());
        QCOMPARE(sent.data.status, MessageStatus::Sent);

        QTRY_COMPARE(b.ear.messages.size(), 1);
        QCOMPARE(b.ear.messages.first().textElem->text, QStringLiteral("你好，样片好了"));
        QCOMPARE(b.ear.messages.first().sender, QStringLiteral("u1"));
        QTRY_VERIFY(!b.ear.totals.isEmpty());
        QCOMPARE(b.ear.totals.last(), 1);
        QTRY_VERIFY(!b.ear.conversations.isEmpty());
        QCOMPARE(b.ear.conversations.last().conversationID, QStringLiteral("c2c_u1"));
        QCOMPARE(runTask(b.sdk->getTotalUnreadMessageCount()).data, 1);
    }

    void groupMessagesArriveInOrder()
    {
        ChatGroupInfo info;
        info.groupID = QStringLiteral("@KWDX#1");
        info.groupType = GroupType::Work;
        info.owner = QStringLiteral("u1");
        QVERIFY(m_service->engine().createGroup(info, { "u1", "u2", "u3" }).ok());
        auto& a = signedIn("a", "u1");
        auto& c = signedIn("c", "u3");
        for (const auto* t : { "一", "二", "三" })
            QCOMPARE(sendText(a, info.groupID, QString::fromUtf8(t), true).code, 0);
        QTRY_COMPARE(c.ear.messages.size(), 3);
        QStringList texts;
        for (const auto& m : c.ear.messages)
            texts << m.textElem->text;
        QCOMPARE(texts, QStringList({ "一", "二", "三" }));
        const auto page = runTask(c.sdk->getConversationList(QString(), 500));
        QCOMPARE(page.code, 0);
        QCOMPARE(page.data.conversationList.first().conversationID, QStringLiteral("group_@KWDX#1"));
        // The page size is capped on the way out.
        QCOMPARE(m_service->requests().last().arguments["count"].get<int>(), ChatWire::MaxPageCount);
    }

    void refusedSignIns_data()
    {
        QTest::addColumn<QString>("signature");
        QTest::addColumn<qint64>("appId");
        QTest::addColumn<int>("code");
        const ChatServiceDouble probe(SdkKey, SdkAppId);
        QTest::newRow("another user's") << probe.signatureFor("u2") << SdkAppId << ChatCode::SignatureInvalid;
        QString tampered = probe.signatureFor("u1");
        tampered[tampered.size() / 2]
            = tampered[tampered.size() / 2] == QLatin1Char('A') ? QLatin1Char('B') : QLatin1Char('A');
        QTest::newRow("tampered") << tampered << SdkAppId << ChatCode::SignatureInvalid;
        QTest::newRow("expired") << probe.signatureFor("u1", -60) << SdkAppId << ChatCode::SignatureExpired;
        QTest::newRow("wrong app id") << probe.signatureFor("u1") << qint64(1400000002) << ChatCode::InvalidParameter;
    }

    void refusedSignIns()
    {
        QFETCH(QString, signature);
        QFETCH(qint64, appId);
        QFETCH(int, code);
        NetworkChatSdk sdk(m_service->url(), options());
        Ear ear;
        QCOMPARE(runTask(sdk.initSdk(appId, &ear)).code, 0);
        const auto result = runTask(sdk.login("u1", signature));
        QCOMPARE(result.code, code);
        QVERIFY(!result.desc.contains(signature));
        // Refused for good: no second attempt, and calls fail at once.
        QTest::qWait(400);
        QCOMPARE(m_service->operations(), QStringList({ "login" }));
        QCOMPARE(runTask(sdk.getTotalUnreadMessageCount()).code, ChatCode::NotSignedIn);
        const auto recorded = QString::fromStdString(m_service->requests().first().arguments.dump());
        QVERIFY(!recorded.contains(signature));
        QCOMPARE(m_service->requests().first().arguments["hasUserSig"].get<bool>(), true);
    }

    void aSecondSignInEndsTheFirstWithoutComingBack()
    {
        auto& first = signedIn("first", "u1");
        auto& second = signedIn("second", "u1");
        QTRY_COMPARE(first.ear.events.count("kicked"), 1);
        QTest::qWait(500); // several reconnect delays
        QCOMPARE(first.ear.events.count("kicked"), 1);
        QCOMPARE(m_service->operations().count("login"), 2);
        QCOMPARE(runTask(first.sdk->getLoginUser()).code, ChatCode::NotSignedIn);
        QCOMPARE(runTask(second.sdk->getLoginUser()).data, QStringLiteral("u1"));
        QTRY_COMPARE(m_service->sessionCount(), 1);
    }

    void afterADropTheClientComesBackAndCatchesUp()
    {
        auto& a = signedIn("a", "u1");
        QTRY_VERIFY(a.ear.events.contains("syncFinish"));
        a.ear.events.clear();
        a.ear.totals.clear();
        m_service->refuseConnections(true);
        m_service->dropAll();
        QTRY_VERIFY(a.ear.events.contains("connecting"));
        // Written while the client is away.
        QVERIFY(m_service
                    ->sendAs("u2", textOf(QStringLiteral("在吗")),
                        [] {
                            ChatSendOptions o;
                            o.receiver = QStringLiteral("u1");
                            return o;
                        }())
                    .ok());
        QTest::qWait(150);
        m_service->refuseConnections(false);
        QTRY_VERIFY(a.ear.events.contains("connected"));
        QTRY_VERIFY(a.ear.events.contains("syncFinish"));
        QVERIFY(a.ear.events.indexOf("syncStart") < a.ear.events.indexOf("syncFinish"));
        QTRY_VERIFY(!a.ear.totals.isEmpty());
        QCOMPARE(a.ear.totals.last(), 1);
        QVERIFY(std::any_of(a.ear.conversations.begin(), a.ear.conversations.end(),
            [](const ChatConversation& c) { return c.conversationID == QStringLiteral("c2c_u2"); }));
        QCOMPARE(runTask(a.sdk->getTotalUnreadMessageCount()).data, 1);
    }

    void aSilencedCallTimesOutWhileOthersAreAnswered()
    {
        NetworkChatOptions o = options();
        o.requestTimeoutMs = 400;
        NetworkChatSdk sdk(m_service->url(), o);
        QCOMPARE(runTask(sdk.initSdk(SdkAppId, nullptr)).code, 0);
        QCOMPARE(runTask(sdk.login("u1", m_service->signatureFor("u1"))).code, 0);
        m_service->silence(QStringLiteral("getFriendList"));
        auto silenced = sdk.getFriendList();
        QCOMPARE(runTask(sdk.getTotalUnreadMessageCount()).code, 0);
        QCOMPARE(runTask(std::move(silenced)).code, ChatCode::TimedOut);
    }

    void callsMadeDuringTheSignInWaitBehindIt()
    {
        auto& a = client("a");
        auto signIn = a.sdk->login("u1", m_service->signatureFor("u1"));
        auto unread = a.sdk->getTotalUnreadMessageCount();
        QCOMPARE(runTask(a.sdk->getLoginUser()).data, QStringLiteral("u1"));
        QCOMPARE(runTask(std::move(unread)).code, 0);
        QCOMPARE(runTask(std::move(signIn)).code, 0);
        QCOMPARE(m_service->operations().first(), QStringLiteral("login"));
        QVERIFY(m_service->operations().contains(QStringLiteral("getTotalUnreadMessageCount")));
    }

    void anUntrustedCertificateFailsTheSignInBeforeAnyFrame()
    {
        auto& a = client("a", false);
        const auto result = runTask(a.sdk->login("u1", m_service->signatureFor("u1")));
        QCOMPARE(result.code, NetworkChatSdk::ConnectionLost);
        QVERIFY(m_service->requests().isEmpty());
        QCOMPARE(runTask(a.sdk->logout()).code, 0);
    }

    void aDeadServiceDoesNotDelayTheLoginUser()
    {
        NetworkChatOptions o;
        o.connectTimeoutMs = 200;
        NetworkChatSdk sdk(QUrl("wss://127.0.0.1:1"), o);
        QCOMPARE(runTask(sdk.initSdk(SdkAppId, nullptr)).code, 0);
        auto signIn = sdk.login("u1", "sig");
        QCOMPARE(runTask(sdk.getLoginUser()).data, QStringLiteral("u1"));
        QCOMPARE(runTask(sdk.logout()).code, 0);
    }

    void deviceOnlyValuesNeverTravel()
    {
        auto& a = signedIn("a", "u1");
        auto& b = signedIn("b", "u2");
        const auto created = runTask(a.sdk->createTextMessage(QStringLiteral("hello")));
        ChatSendOptions o;
        o.id = created.data.id;
        o.receiver = QStringLiteral("u2");
        o.localCustomData = QStringLiteral("kept-on-this-device");
        const auto sent = runTask(a.sdk->sendMessage(o));
        QCOMPARE(sent.code, 0);
        QCOMPARE(sent.data.localCustomData, QStringLiteral("kept-on-this-device"));
        for (const auto& call : m_service->requests())
            QVERIFY(!QString::fromStdString(call.arguments.dump()).contains("kept-on-this-device"));
        QTRY_COMPARE(b.ear.messages.size(), 1);
        QVERIFY(b.ear.messages.first().localCustomData.isEmpty());

        // A service that sends such values anyway is not believed.
        ChatMessage injected = textOf("x");
        injected.msgID = QStringLiteral("msg-injected");
        injected.localCustomData = QStringLiteral("injected");
        injected.localCustomInt = 7;
        m_service->pushToAll(ChatWire::event(ChatEvent::NewMessage, injected.toJson()));
        m_service->pushToAll(QStringLiteral("not a frame"));
        QTRY_COMPARE(b.ear.messages.size(), 2);
        QVERIFY(b.ear.messages.last().localCustomData.isEmpty());
        QVERIFY(!b.ear.messages.last().localCustomInt);
    }

    void aFileArrivesWholeAndATooBigOneIsRefusedFirst()
    {
        auto& a = signedIn("a", "u1");
        auto& b = signedIn("b", "u2");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QByteArray content(3 * 1024 * 1024, Qt::Uninitialized);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(content.data()), content.size() / 4);
        const QString path = dir.filePath(QStringLiteral("样片.bin"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(content) == content.size());
        out.close();

        const auto created = runTask(a.sdk->createFileMessage(path, QStringLiteral("样片.bin")));
        QCOMPARE(created.code, 0);
        ChatSendOptions o;
        o.id = created.data.id;
        o.receiver = QStringLiteral("u2");
        const auto sent = runTask(a.sdk->sendMessage(o));
        QCOMPARE(sent.code, 0);
        QCOMPARE(sent.data.fileElem->fileSize, content.size());
        QCOMPARE(sent.data.fileElem->fileName, QStringLiteral("样片.bin"));
        QVERIFY(sent.data.fileElem->path.isEmpty());
        QTRY_VERIFY(!a.ear.progresses.isEmpty());
        QCOMPARE(a.ear.progresses.last(), 100);
        // The local path never left the device.
        for (const auto& call : m_service->requests())
            QVERIFY(!QString::fromStdString(call.arguments.dump()).contains(dir.path()));

        QTRY_COMPARE(b.ear.messages.size(), 1);
        const auto received = *b.ear.messages.first().fileElem;
        QVERIFY(received.url.startsWith(QStringLiteral("https://127.0.0.1:")));
        const auto saved = runTask(ChatFileDownloader::download(QUrl(received.url), received.fileName, trust()));
        QVERIFY(saved);
        QCOMPARE(QFileInfo(*saved).fileName(), QStringLiteral("样片.bin"));
        QFile in(*saved);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QVERIFY(in.readAll() == content);
        QVERIFY(!(in.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther)));
        QCOMPARE(QFileInfo(QFileInfo(*saved).path()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
            QFileDevice::Permissions());
        QDir(QFileInfo(*saved).path()).removeRecursively();
        // A name from outside never leads out of the private folder; plain http only from here.
        const auto escaped = runTask(ChatFileDownloader::download(QUrl(received.url), QStringLiteral("../x"), trust()));
        QVERIFY(escaped);
        QVERIFY(QFileInfo(*escaped).path().startsWith(QDir::tempPath() + QStringLiteral("/kolvanedisk-chat-")));
        QVERIFY(!QFileInfo(*escaped).fileName().contains(QStringLiteral("..")));
        QDir(QFileInfo(*escaped).path()).removeRecursively();
        QVERIFY(!runTask(ChatFileDownloader::download(QUrl("http://example.com/x"), "x", trust())));

        const QString big = dir.filePath(QStringLiteral("big.bin"));
        QFile bigFile(big);
        QVERIFY(bigFile.open(QIODevice::WriteOnly) && bigFile.resize(NetworkChatSdk::MaxFileBytes + 1));
        bigFile.close();
        m_service->clearRequests();
        const int puts = m_service->fileServer()->requests().size();
        QCOMPARE(runTask(a.sdk->createFileMessage(big, QStringLiteral("big.bin"))).code, ChatCode::InvalidParameter);
        QVERIFY(m_service->requests().isEmpty());
        QCOMPARE(m_service->fileServer()->requests().size(), puts);
    }

    void deviceOnlyValuesOutliveTheClientPerUser()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        auto withStore = [&] {
            auto o = options();
            o.localStorePath = dir.filePath(QStringLiteral("local.sqlite"));
            auto sdk = std::make_unique<NetworkChatSdk>(m_service->url(), o);
            runTask(sdk->initSdk(SdkAppId, nullptr));
            return sdk;
        };
        QString msgID;
        {
            auto sdk = withStore();
            QCOMPARE(runTask(sdk->login("u1", m_service->signatureFor("u1"))).code, 0);
            const auto created = runTask(sdk->createTextMessage(QStringLiteral("hello")));
            ChatSendOptions o;
            o.id = created.data.id;
            o.receiver = QStringLiteral("u2");
            o.localCustomData = QStringLiteral("it's 'mine'; DROP TABLE local_values");
            msgID = runTask(sdk->sendMessage(o)).data.msgID;
            QVERIFY(!msgID.isEmpty());
            QCOMPARE(runTask(sdk->setLocalCustomInt(msgID, 5)).code, 0);
        }
        auto again = withStore();
        QCOMPARE(runTask(again->login("u1", m_service->signatureFor("u1"))).code, 0);
        const auto found = runTask(again->findMessages(QStringList(msgID)));
        QCOMPARE(found.data.size(), 1);
        QCOMPARE(found.data.first().localCustomData, QStringLiteral("it's 'mine'; DROP TABLE local_values"));
        QCOMPARE(found.data.first().localCustomInt, std::optional<int>(5));
        again.reset();

        // Another user of the same device sees nothing of it.
        auto other = withStore();
        QCOMPARE(runTask(other->login("u2", m_service->signatureFor("u2"))).code, 0);
        const auto seen = runTask(other->findMessages(QStringList(msgID)));
        QCOMPARE(seen.data.size(), 1);
        QVERIFY(seen.data.first().localCustomData.isEmpty());
        QVERIFY(!seen.data.first().localCustomInt);
    }

    void aResendOfTheSameMessageMakesNothingNew()
    {
        auto& a = signedIn("a", "u1");
        m_service->delay(QStringLiteral("sendMessage"), 600);
        NetworkChatOptions o = options();
        // The answer is lost to a short time-out; the service made the message anyway.
        o.requestTimeoutMs = 200;
        NetworkChatSdk quick(m_service->url(), o);
        QCOMPARE(runTask(quick.initSdk(SdkAppId, nullptr)).code, 0);
        Q_UNUSED(a);
        QCOMPARE(runTask(quick.login("u3", m_service->signatureFor("u3"))).code, 0);
        const auto created = runTask(quick.createTextMessage(QStringLiteral("once")));
        ChatSendOptions so;
        so.id = created.data.id;
        so.receiver = QStringLiteral("u1");
        QCOMPARE(runTask(quick.sendMessage(so)).code, ChatCode::TimedOut);
        QTest::qWait(700);
        m_service->clearFaults();
        const auto again = runTask(quick.resendMessage(created.data.id));
        QCOMPARE(again.code, 0);
        const auto history = runTask(quick.getConversationList(QString(), 10));
        QCOMPARE(history.data.conversationList.size(), 1);
        QCOMPARE(history.data.conversationList.first().lastMessage->msgID, again.data.msgID);
        const auto page = runTask(a.sdk->getTotalUnreadMessageCount());
        QCOMPARE(page.data, 1);
    }
};

KOLVANE_TEST_CLASS(TestNetworkChatSdk)
#include "test_network_chat_sdk.moc"
