/*
 * Runs the network chat client against a service double over real TLS connections and checks
 * sign-in, delivery, reconnecting, time-outs, file transfer, forwarding and what is kept on the
 * device. Each test starts with a fresh service that knows u1, u2 and u3; clients made by the
 * helpers carry an Ear that records what they hear and live in m_clients until cleanup. A call is
 * judged from up to three sides: its own result, what the peer's Ear heard, and the service's log
 * of operations. Faults, delays and refused connections are set on the service ahead of the call
 * they are meant to meet.
 */
#include "ChatServiceDouble.h"
#include "platform/chat/ChatClientManager.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/kit/ChatStickerReaction.h"
#include "platform/chat/net/ChatFileDownloader.h"
#include "platform/chat/net/ChatWire.h"
#include "platform/chat/net/NetworkChatSdk.h"

#include "SuiteMain.h"
#include "TestTasks.h"
#include "Waits.h"
#include "platform/files/PrivateTempFolder.h"

#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWebSocket>

#include <map>
#include <memory>

using namespace kolvane::chat;

namespace {

const QByteArray SdkKey = "network-test-signature-key";
constexpr qint64 SdkAppId = 1400000001;
// An upload read at this pace outlasts the limit of silence by far, and its body
// outgrows what the sockets' buffers take at once.
constexpr qint64 SlowUploadBytesPerSecond = 1024 * 1024;
// At 1 MiB per second the 6 MiB take about 6 s, four times the limit of 1500 ms. The tests pass
// the limit through waits::ms, so a change to any of these numbers has to keep the upload well
// above what that returns.
constexpr int SlowUploadBytes = 6 * 1024 * 1024;
constexpr int SlowUploadLimitMs = 1500;

// Everything one client hears.
struct Ear : ChatSdkListener, ChatConversationListener, ChatMessageListener {
    // Connection events in the order they were heard, so a test can compare positions, such as
    // syncStart before syncFinish, as well as count occurrences.
    QStringList events;
    QList<ChatMessage> messages;
    // New and changed conversations go into the same list, so one conversation can appear several
    // times. The last entry is the latest announcement.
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
    // Holds the progress of all sends together, because the message ID is dropped. A test that
    // reads it should have one file on its way at a time.
    QList<int> progresses;
};

// Counts announcements, not reactions: one call that carries several changes adds 1. The client is
// given its bare address, so it has to be removed as a listener before it goes out of scope.
struct ReactionEar : ChatMessageListener {
    int changes = 0;
    void onRecvMessageReactionsChanged(const QList<ChatMessageReactions>&) override { ++changes; }
};

// The client is given the Ear's address as a listener, so a Client has to stay where it was made.
// It is therefore held by a unique_ptr, and what moves into m_clients is the pointer, not the
// struct.
struct Client {
    std::unique_ptr<NetworkChatSdk> sdk;
    Ear ear;
};

// Makes a message for the service's side, which sends or pushes it without any client having
// created it. It has no msgID; the callers that push it as an event set one first.
ChatMessage textOf(const QString& text)
{
    ChatMessage m;
    m.elemType = ElemType::Text;
    m.textElem = ChatTextElem { text };
    return m;
}

// Where the service keeps a file message's file.
QString storedUrlOf(const ChatMessage& m)
{
    // Goes by which element is filled and not by elemType. An image element with an empty list
    // counts as no image, and a message without a file gives an empty string.
    if (m.imageElem && !m.imageElem->imageList.isEmpty())
        return m.imageElem->imageList.first().url;
    if (m.soundElem)
        return m.soundElem->url;
    if (m.videoElem)
        return m.videoElem->url;
    if (m.fileElem)
        return m.fileElem->url;
    return {};
}

// A client that speaks the wire by hand, to ask the service what our own client never would.
class RawClient {
public:
    // The certificate has to be set before open, since the TLS handshake that follows uses it. Of
    // what comes in, answers alone are kept, filed by request ID; events and unreadable text are
    // passed over. Opening does not block, so waitConnected has to succeed before the first call.
    RawClient(const QUrl& url, const QByteArray& caPem)
    {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(QSslCertificate::fromData(caPem, QSsl::Pem));
        m_socket.setSslConfiguration(tls);
        QObject::connect(&m_socket, &QWebSocket::textMessageReceived, [this](const QString& text) {
            if (const auto frame = ChatWire::read(text); frame && frame->kind == ChatWireFrame::Kind::Answer)
                m_answers.insert(frame->id, *frame);
        });
        m_socket.open(url);
    }
    bool waitConnected()
    {
        return QTest::qWaitFor([this] { return m_socket.state() == QAbstractSocket::ConnectedState; }, 5000);
    }
    // Gives each request its own ID, counting up from 1, and keeps the event loop running until
    // the answer with that ID is in, for at most 5 seconds. No value means that no answer came,
    // which is not the same as an answer with an error code. Taking the frame out also removes it
    // from the table.
    std::optional<ChatWireFrame> call(const QString& op, const ordered_json& args)
    {
        const qint64 id = ++m_next;
        m_socket.sendTextMessage(ChatWire::request(id, op, args));
        if (!QTest::qWaitFor([&] { return m_answers.contains(id); }, 5000))
            return std::nullopt;
        return m_answers.take(id);
    }

private:
    QWebSocket m_socket;
    QHash<qint64, ChatWireFrame> m_answers;
    qint64 m_next = 0;
};

} // namespace

class TestNetworkChatSdk : public QObject {
    Q_OBJECT
    std::unique_ptr<ChatServiceDouble> m_service;
    // Keyed by the name a test gives its client, not by user ID, so that one user can be signed in
    // twice, as "first" and "second". Storing under a name already in use destroys the client that
    // was there.
    std::map<QString, std::unique_ptr<Client>> m_clients;

    // Keeps the limits short so that a lost answer ends a test in seconds and a dropped client
    // tries again after 50 ms. With trusted set to false the test certificates are left out, and
    // the client then has no ground to accept the service.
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

    // A client that keeps the device's own values in `dir`, as one run of the
    // application keeps them.
    std::unique_ptr<NetworkChatSdk> clientWithStore(const QTemporaryDir& dir) const
    {
        // Two calls with the same folder give two clients on one database file, which is how the
        // tests play a restart. The folder has to outlive both. The client comes back initialised
        // but not signed in, and without an Ear.
        auto o = options();
        o.localStorePath = dir.filePath(QStringLiteral("local.sqlite"));
        auto sdk = std::make_unique<NetworkChatSdk>(m_service->url(), o);
        runTask(sdk->initSdk(SdkAppId, nullptr));
        return sdk;
    }

    // The service and its file server each have a certificate of their own: one is needed for the
    // connection, the other for uploads and downloads. With either missing, messages might pass
    // while files fail, or the reverse.
    QList<QSslCertificate> trust() const
    {
        return QSslCertificate::fromData(m_service->certificatePem(), QSsl::Pem)
            + QSslCertificate::fromData(m_service->fileServer()->certificatePem(), QSsl::Pem);
    }

    // Registers the Ear before initSdk, so it is in place for whatever the client reports from
    // then on. The reference is taken before the pointer moves into the map and stays valid,
    // because moving a unique_ptr leaves its object where it is.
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

    // A failed sign-in is printed and the client returned all the same, so the test fails later,
    // at a check of its own. The warning in the output then gives the code and the reason.
    Client& signedIn(const QString& name, const QString& userID)
    {
        auto& c = client(name);
        const auto result = runTask(c.sdk->login(userID, m_service->signatureFor(userID)));
        if (!result.ok())
            qWarning() << "sign-in failed" << result.code << result.desc;
        return c;
    }

    // Sending takes two steps: the client creates the message under a local ID, then the options
    // name that ID and the target. The conditional picks the field to write, groupID for a group
    // and receiver for a single user, and leaves the other empty.
    ChatResult<ChatMessage> sendText(Client& from, const QString& to, const QString& text, bool group = false)
    {
        const auto created = runTask(from.sdk->createTextMessage(text));
        ChatSendOptions o;
        o.id = created.data.id;
        (group ? o.groupID : o.receiver) = to;
        return runTask(from.sdk->sendMessage(o));
    }

    // Passes a failed creation on as the result of the send, with its own code, so a test can
    // check both steps with one comparison and never sends an ID that was not made.
    ChatResult<ChatMessage> sendCreated(Client& from, const ChatResult<ChatCreatedMessage>& created, const QString& to)
    {
        if (!created.ok())
            return ChatResult<ChatMessage>::failureOf(created);
        ChatSendOptions o;
        o.id = created.data.id;
        o.receiver = to;
        return runTask(from.sdk->sendMessage(o));
    }

    // A file of the kind in `dir`, its bytes, and the message made of it.
    ChatResult<ChatCreatedMessage> makeFile(Client& from, int elemType, const QString& dir, QByteArray* bytes)
    {
        // Pictures have to be real ones, since a later check reads the width of 64 from the
        // message. Sound, video and file share one body of random bytes, so they suit tests that
        // move content but not tests that would play it.
        QString path = dir + QStringLiteral("/sample");
        if (elemType == ElemType::Image) {
            QImage image(64, 48, QImage::Format_RGB32);
            image.fill(QColor(20, 120, 200));
            path += QStringLiteral(".png");
            image.save(path, "PNG");
        } else {
            QByteArray content(64 * 1024, Qt::Uninitialized);
            // fillRange counts 32-bit words, so 65,536 bytes are 16,384 of them. A size that is
            // not a multiple of four would leave its last bytes unset, as the array starts
            // uninitialised.
            QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(content.data()), content.size() / 4);
            QFile out(path);
            if (out.open(QIODevice::WriteOnly))
                out.write(content);
        }
        // Read back from the disk for both branches, because for the picture the bytes are known
        // only once the PNG has been encoded. If the file cannot be opened, the caller's array
        // stays as it was.
        QFile in(path);
        if (in.open(QIODevice::ReadOnly))
            *bytes = in.readAll();
        switch (elemType) {
        case ElemType::Image:
            return runTask(from.sdk->createImageMessage(path));
        case ElemType::Sound:
            return runTask(from.sdk->createSoundMessage(path, 3));
        case ElemType::Video:
            return runTask(from.sdk->createVideoMessage(path, QStringLiteral("mp4"), 2, QString()));
        default:
            return runTask(from.sdk->createFileMessage(path, QStringLiteral("报价单.pdf")));
        }
    }

    // An empty array stands for a failed download, so callers compare with content that is not
    // empty. The folder around the saved file is removed together with it, which relies on each
    // download having a folder to itself.
    QByteArray fetched(const QString& url)
    {
        const auto saved = runTask(ChatFileDownloader::download(QUrl(url), QStringLiteral("got"), trust()));
        if (!saved)
            return {};
        QFile in(*saved);
        const QByteArray bytes = in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
        QDir(QFileInfo(*saved).path()).removeRecursively();
        return bytes;
    }

    // Signs in on the hand-driven connection and then makes the one call asked for. No value
    // covers a refused login as well as a missing answer; a refusal of the call itself comes back
    // as a frame with its code, which is what the callers compare.
    std::optional<ChatWireFrame> rawCall(
        RawClient& raw, const QString& userID, const QString& op, const ordered_json& args)
    {
        ordered_json login = ordered_json::object();
        login["appId"] = AppId;
        login["userID"] = userID.toStdString();
        login["userSig"] = m_service->signatureFor(userID).toStdString();
        const auto in = raw.call(QStringLiteral("login"), login);
        if (!in || in->code != 0)
            return std::nullopt;
        return raw.call(op, args);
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

    // The clients go while the service they are connected to still exists. Clients that a test
    // keeps in local variables are gone by this time.
    void cleanup()
    {
        m_clients.clear();
        m_service.reset();
    }

    // The rows lie on both sides of the limit: after four refusals the fifth attempt succeeds,
    // after five there is no attempt left.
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
        // Stays usable after ownership has passed to the manager, up to the reset at the end of
        // the test.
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
        // Set after the message has been sent, and followed by an emptied log, so the count below
        // covers the reaction alone.
        m_service->failNext(QStringLiteral("addMessageReaction"), refusals, 6017, QStringLiteral("busy"));
        m_service->clearRequests();
        const bool done = runTask(ChatStickerReaction::apply(msgID, ChatStickerReaction::reactionID(0), true));
        QCOMPARE(done, applied);
        // The refusals plus the one attempt that succeeds, capped by the number of attempts. With
        // both rows holding, that number is 5: four refusals give min(5, 5) and five give min(6,
        // 5), so the service sees 5 requests either way.
        QCOMPARE(int(m_service->operations().count(QStringLiteral("addMessageReaction"))),
            std::min(refusals + 1, ChatStickerReaction::Attempts));
        // Asked through the peer, so the count is the service's and not the sender's own guess.
        // Neither an empty list nor a message without reactions may be read with first(), hence
        // the two checks that turn them into 0.
        const auto on = runTask(peer.sdk->getMessageReactions(QStringList(msgID)));
        QVERIFY(on.ok());
        const int count = on.data.isEmpty() || on.data.first().reactionList.isEmpty()
            ? 0
            : on.data.first().reactionList.first().totalUserCount;
        QCOMPARE(count, applied ? 1 : 0);
        if (applied)
            QTRY_COMPARE(reactions.changes, 1);
        // The listener is a local variable, while the peer's client lives on until cleanup and
        // would be left with its address.
        peer.sdk->removeMessageListener(&reactions);
        ChatClientManager::resetForTest();
    }

    // Message, unread total and conversation reach the peer as separate events, possibly after the
    // sender has its answer, so each is waited for. Seen from u2 the conversation bears the
    // sender's name, c2c_u1, and the announced total has to agree with the one asked for at the
    // end.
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
        // Each send is answered before the next begins, so the service receives the three in a
        // known order and the order at u3 depends on delivery alone.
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

    // Qt Test calls a data function before init, so m_service does not exist yet. The probe is
    // never started; it signs with the same key and app ID, which makes its signatures valid for
    // the service that init starts.
    void refusedSignIns_data()
    {
        QTest::addColumn<QString>("signature");
        QTest::addColumn<qint64>("appId");
        QTest::addColumn<int>("code");
        const ChatServiceDouble probe(SdkKey, SdkAppId);
        QTest::newRow("another user's") << probe.signatureFor("u2") << SdkAppId << ChatCode::SignatureInvalid;
        // Replaces the middle character by A, or by B if it is an A already. The text is thus sure
        // to change while its length stays the same.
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
        // A wrong app ID is not noticed here: initSdk succeeds in every row, and the refusal comes
        // with the login.
        QCOMPARE(runTask(sdk.initSdk(appId, &ear)).code, 0);
        const auto result = runTask(sdk.login("u1", signature));
        QCOMPARE(result.code, code);
        QVERIFY(!result.desc.contains(signature));
        // Refused for good: no second attempt, and calls fail at once.
        QTest::qWait(400);
        // The reconnect delays add up to 50 + 100 + 200 = 350 ms, less than the 400 ms just
        // waited, so a retry would have shown up as a second login.
        QCOMPARE(m_service->operations(), QStringList({ "login" }));
        QCOMPARE(runTask(sdk.getTotalUnreadMessageCount()).code, ChatCode::NotSignedIn);
        // The signature must not appear in the service's log any more than in the error text
        // above. The log notes that one was given, as hasUserSig, and not what it was.
        const auto recorded = QString::fromStdString(m_service->requests().first().arguments.dump());
        QVERIFY(!recorded.contains(signature));
        QCOMPARE(m_service->requests().first().arguments["hasUserSig"].get<bool>(), true);
    }

    // Two logins are expected and no more. If the client that was signed out came back by itself,
    // it would push out the second one, which could then do the same, and the two would take
    // turns. The wait of 500 ms is longer than all three reconnect delays together.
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
        // Emptied once the first synchronisation has finished; a late event from it would
        // otherwise pass for one that belongs to the return.
        a.ear.events.clear();
        a.ear.totals.clear();
        // Refusing has to begin before the drop. The client tries again after 50 ms and could be
        // back before the message is written, which would then arrive as an ordinary event.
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
        // This list was not emptied, but the service was fresh and held nothing from u2 before the
        // drop, so an entry for c2c_u2 can come only from what happened since.
        QVERIFY(std::any_of(a.ear.conversations.begin(), a.ear.conversations.end(),
            [](const ChatConversation& c) { return c.conversationID == QStringLiteral("c2c_u2"); }));
        QCOMPARE(runTask(a.sdk->getTotalUnreadMessageCount()).data, 1);
    }

    // The friend list is requested first and left waiting while another call is made and answered.
    // Answers therefore have to be matched to their calls and not to the order of asking, and the
    // time-out of 400 ms ends the silent call without harming the connection for others.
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

    // None of the later calls waits for the sign-in to finish. The user ID is available from the
    // login call itself, while the unread count is held back until the service has accepted the
    // login, instead of failing as not signed in. The log has to begin with login.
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

    // Without the service's certificate the TLS handshake fails, so no request, and with it no
    // signature, gets as far as the service. The result is a lost connection and not one of the
    // codes for a refused sign-in. Logging out afterwards still has to succeed.
    void anUntrustedCertificateFailsTheSignInBeforeAnyFrame()
    {
        auto& a = client("a", false);
        const auto result = runTask(a.sdk->login("u1", m_service->signatureFor("u1")));
        QCOMPARE(result.code, NetworkChatSdk::ConnectionLost);
        QVERIFY(m_service->requests().isEmpty());
        QCOMPARE(runTask(a.sdk->logout()).code, 0);
    }

    // The address is one where no service is expected to listen. The login is started and its
    // outcome left aside: what matters is that getLoginUser answers from the ID handed to login,
    // without waiting for a connection, and that logout works in the middle of the attempt.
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
        // The value is in the sender's result although no request contained it, so the client has
        // to put it back from its own side once the answer is in.
        QCOMPARE(sent.data.localCustomData, QStringLiteral("kept-on-this-device"));
        for (const auto& call : m_service->requests())
            QVERIFY(!QString::fromStdString(call.arguments.dump()).contains("kept-on-this-device"));
        QTRY_COMPARE(b.ear.messages.size(), 1);
        QVERIFY(b.ear.messages.first().localCustomData.isEmpty());

        // A service that sends such values anyway is not believed.
        ChatMessage injected = textOf("x");
        // Takes the message straight to the connected clients, past the service's own handling.
        // The peer's list grows from 1 to 2, and both device values, the text and the 7, have to
        // be gone on arrival.
        injected.msgID = QStringLiteral("msg-injected");
        injected.localCustomData = QStringLiteral("injected");
        injected.localCustomInt = 7;
        m_service->pushToAll(ChatWire::event(ChatEvent::NewMessage, injected.toJson()));
        m_service->pushToAll(QStringLiteral("not a frame"));
        QTRY_COMPARE(b.ear.messages.size(), 2);
        QVERIFY(b.ear.messages.last().localCustomData.isEmpty());
        QVERIFY(!b.ear.messages.last().localCustomInt);
    }

    // An answer's numbers must fit: read through a wrapping conversion, a
    // code of 2^32 would come out 0, a success, and an id past 2^63 negative.
    void anAnswerWhoseNumbersDoNotFitIsMalformed_data()
    {
        // The rows sit on the edges of the two types. 2147483647 is the largest signed 32-bit
        // number and is read, while one more is not. An ID of 9223372036854775808 is one past the
        // largest signed 64-bit number, and 2^64 - 1 would wrap round to -1.
        QTest::addColumn<QString>("frame");
        QTest::addColumn<bool>("read");
        QTest::newRow("code 1") << R"({"id":7,"code":1,"desc":"no"})" << true;
        QTest::newRow("code 2^31 - 1") << R"({"id":7,"code":2147483647})" << true;
        QTest::newRow("code 2^32") << R"({"id":7,"code":4294967296})" << false;
        QTest::newRow("code -2^32") << R"({"id":7,"code":-4294967296})" << false;
        QTest::newRow("code 2^31") << R"({"id":7,"code":2147483648})" << false;
        QTest::newRow("id 2^63") << R"({"id":9223372036854775808,"code":0})" << false;
        QTest::newRow("id 2^64 - 1") << R"({"id":18446744073709551615,"op":"x"})" << false;
    }
    void anAnswerWhoseNumbersDoNotFitIsMalformed()
    {
        QFETCH(QString, frame);
        QFETCH(bool, read);
        const std::optional<ChatWireFrame> parsed = ChatWire::read(frame);
        // A number that does not fit makes the whole frame unreadable; it is not clipped to the
        // nearest value that would.
        QCOMPARE(parsed.has_value(), read);
        if (parsed)
            QCOMPARE(parsed->id, qint64(7));
    }

    // A frame nested 20,000 levels deep is dropped like any malformed one.
    void aFrameNestedTooDeepIsDropped()
    {
        signedIn("a", "u1");
        auto& b = signedIn("b", "u2");
        // Every bracket is closed, so the text is well-formed JSON and its depth is the one thing
        // that speaks against it.
        const QByteArray deep = QByteArray(20000, '[') + QByteArray(20000, ']');
        m_service->pushToAll(
            QStringLiteral(R"({"event":"%1","data":%2})").arg(ChatEvent::NewMessage, QString::fromLatin1(deep)));
        // The proper message sent behind the deep one serves as the proof. Once it is there and is
        // the only one, the deep frame was dropped without an event and the connection has
        // outlived it.
        ChatMessage after = textOf("after");
        after.msgID = QStringLiteral("msg-after");
        m_service->pushToAll(ChatWire::event(ChatEvent::NewMessage, after.toJson()));
        QTRY_COMPARE(b.ear.messages.size(), 1);
        QCOMPARE(b.ear.messages.first().msgID, QStringLiteral("msg-after"));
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
        // Closed before the client is given the path, so that the bytes still in the buffer are on
        // the disk when it reads the file.
        out.close();

        const auto created = runTask(a.sdk->createFileMessage(path, QStringLiteral("样片.bin")));
        QCOMPARE(created.code, 0);
        ChatSendOptions o;
        o.id = created.data.id;
        o.receiver = QStringLiteral("u2");
        const auto sent = runTask(a.sdk->sendMessage(o));
        QCOMPARE(sent.code, 0);
        // Size and name have to match the file on the disk, while the path, which has a meaning on
        // the sender's device alone, has to be empty in the message that comes back.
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
        // Nobody may have the right to execute a received file, and its folder must not be
        // readable for group or others. The mask leaves just those two folder rights, so the
        // expected value is the empty set.
        QVERIFY(!(in.permissions() & (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther)));
        QCOMPARE(QFileInfo(QFileInfo(*saved).path()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
            QFileDevice::Permissions());
        QDir(QFileInfo(*saved).path()).removeRecursively();
        // A name from outside never leads out of the private folder; plain http only from here.
        const auto escaped = runTask(ChatFileDownloader::download(QUrl(received.url), QStringLiteral("../x"), trust()));
        QVERIFY(escaped);
        QVERIFY(QFileInfo(*escaped).path().startsWith(PrivateTempFolder::root() + QLatin1Char('/')));
        QVERIFY(!QFileInfo(*escaped).fileName().contains(QStringLiteral("..")));
        QDir(QFileInfo(*escaped).path()).removeRecursively();
        QVERIFY(!runTask(ChatFileDownloader::download(QUrl("http://example.com/x"), "x", trust())));

        const QString big = dir.filePath(QStringLiteral("big.bin"));
        QFile bigFile(big);
        // One byte above the limit. Resizing sets the length without the test having to produce
        // that much content.
        QVERIFY(bigFile.open(QIODevice::WriteOnly) && bigFile.resize(NetworkChatSdk::MaxFileBytes + 1));
        bigFile.close();
        m_service->clearRequests();
        // Noted before the attempt, since earlier uploads are still in the file server's log. The
        // refusal has to come from createFileMessage itself, before an upload is asked for and
        // before a byte is sent.
        const int puts = m_service->fileServer()->requests().size();
        QCOMPARE(runTask(a.sdk->createFileMessage(big, QStringLiteral("big.bin"))).code, ChatCode::InvalidParameter);
        QVERIFY(m_service->requests().isEmpty());
        QCOMPARE(m_service->fileServer()->requests().size(), puts);
    }

    void aFileStillDrainingPastTheSilenceLimitIsSent()
    {
        // Read at a fixed pace, the upload's last bytes wait in the sockets for
        // longer than the limit after the client has handed over the whole body.
        m_service->readUploadsAt(SlowUploadBytesPerSecond);
        NetworkChatOptions slow = options();
        slow.requestTimeoutMs = waits::ms(SlowUploadLimitMs);
        // Both limits lie far below the 6 s or so that the reading takes, so success shows that
        // neither of them cuts off an upload that is still moving.
        slow.transferSilenceMs = waits::ms(SlowUploadLimitMs);
        auto a = std::make_unique<Client>();
        a->sdk = std::make_unique<NetworkChatSdk>(m_service->url(), slow);
        a->sdk->addMessageListener(&a->ear);
        QVERIFY(runTask(a->sdk->initSdk(SdkAppId, &a->ear)).ok());
        QVERIFY(runTask(a->sdk->login(QStringLiteral("u1"), m_service->signatureFor(QStringLiteral("u1")))).ok());
        auto& b = signedIn("b", "u2");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QByteArray content(SlowUploadBytes, Qt::Uninitialized);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(content.data()), content.size() / 4);
        const QString path = dir.filePath(QStringLiteral("大图.bin"));
        QFile out(path);
        QVERIFY(out.open(QIODevice::WriteOnly) && out.write(content) == content.size());
        out.close();

        const auto created = runTask(a->sdk->createFileMessage(path, QStringLiteral("大图.bin")));
        QCOMPARE(created.code, 0);
        ChatSendOptions o;
        o.id = created.data.id;
        o.receiver = QStringLiteral("u2");
        const auto sent = runTask(a->sdk->sendMessage(o));
        QCOMPARE(sent.code, 0);
        QTRY_COMPARE(b.ear.messages.size(), 1);
        QVERIFY(fetched(b.ear.messages.first().fileElem->url) == content);
        // Built by hand because of its own limits, the client joins the others here, so that
        // cleanup destroys it before the service. A check that fails earlier destroys it on
        // leaving the test, when the service also still exists.
        m_clients["a"] = std::move(a);
    }

    // The counterpart of the slow upload: nothing moves at all, and only the limit on silence is
    // shortened. The send ends as a lost connection, and the log must show no sendMessage, or the
    // peer would be sent a message whose file never arrived.
    void anUploadIntoAStalledPathIsGivenUpForItsSilence()
    {
        m_service->stallUploads();
        NetworkChatOptions stalled = options();
        stalled.transferSilenceMs = waits::ms(SlowUploadLimitMs);
        auto a = std::make_unique<Client>();
        a->sdk = std::make_unique<NetworkChatSdk>(m_service->url(), stalled);
        QVERIFY(runTask(a->sdk->initSdk(SdkAppId, &a->ear)).ok());
        QVERIFY(runTask(a->sdk->login(QStringLiteral("u1"), m_service->signatureFor(QStringLiteral("u1")))).ok());
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QByteArray content;
        const auto created = makeFile(*a, ElemType::File, dir.path(), &content);
        const auto sent = sendCreated(*a, created, QStringLiteral("u2"));
        QCOMPARE(sent.code, NetworkChatSdk::ConnectionLost);
        QVERIFY(!m_service->operations().contains(QStringLiteral("sendMessage")));
        m_clients["a"] = std::move(a);
    }

    void aForwardedFileReachesThePeerAndDownloads_data()
    {
        QTest::addColumn<int>("elemType");
        // The column is declared as int, and a value streamed into a row has to have exactly the
        // type of its column, hence the casts.
        QTest::newRow("picture") << int(ElemType::Image);
        QTest::newRow("voice") << int(ElemType::Sound);
        QTest::newRow("video") << int(ElemType::Video);
        QTest::newRow("file") << int(ElemType::File);
    }

    void aForwardedFileReachesThePeerAndDownloads()
    {
        QFETCH(int, elemType);
        auto& a = signedIn("a", "u1");
        auto& b = signedIn("b", "u2");
        auto& c = signedIn("c", "u3");
        QTemporaryDir dir;
        QByteArray bytes;
        const auto original = sendCreated(a, makeFile(a, elemType, dir.path(), &bytes), QStringLiteral("u2"));
        QCOMPARE(original.code, 0);
        QTRY_COMPARE(b.ear.messages.size(), 1);

        // Taken after the original was uploaded and delivered, so that an upload seen from here on
        // would belong to the forward.
        m_service->clearRequests();
        const int puts = m_service->fileServer()->requests().size();
        const auto created = runTask(b.sdk->createForwardMessage(original.data.msgID));
        QCOMPARE(created.code, 0);
        QCOMPARE(created.data.messageInfo.elemType, elemType);
        const auto sent = sendCreated(b, created, QStringLiteral("u3"));
        QCOMPARE(sent.code, 0);
        // Nothing was uploaded again: the forward names the original's stored file.
        QVERIFY(!m_service->operations().contains(QStringLiteral("requestUpload")));
        QCOMPARE(m_service->fileServer()->requests().size(), puts);

        QTRY_COMPARE(c.ear.messages.size(), 1);
        const ChatMessage got = c.ear.messages.first();
        QCOMPARE(got.elemType, elemType);
        // The sender is the one who forwards, u2, while the address of the file is still that of
        // u1's original. One stored file thus serves both messages.
        QCOMPARE(got.sender, QStringLiteral("u2"));
        QCOMPARE(storedUrlOf(got), storedUrlOf(original.data));
        QCOMPARE(fetched(storedUrlOf(got)), bytes);
        // Details beside the address have to travel along too. The expected values come from
        // makeFile: the name it gives, the picture's 64 pixels of width and the 3 handed to
        // createSoundMessage.
        if (elemType == ElemType::File)
            QCOMPARE(got.fileElem->fileName, QStringLiteral("报价单.pdf"));
        if (elemType == ElemType::Image)
            QCOMPARE(got.imageElem->imageList.first().width, 64);
        if (elemType == ElemType::Sound)
            QCOMPARE(got.soundElem->duration, 3);
    }

    void nobodyForwardsOrOpensAMessageTheyCannotSee()
    {
        auto& a = signedIn("a", "u1");
        auto& c = signedIn("c", "u3");
        QTemporaryDir dir;
        QByteArray bytes;
        // Goes from u1 to u2, and so does the merged forward that wraps it. u3 belongs to neither
        // side and has nothing but the IDs of the two messages.
        const auto secret = sendCreated(a, makeFile(a, ElemType::File, dir.path(), &bytes), QStringLiteral("u2"));
        QCOMPARE(secret.code, 0);
        const auto merged = sendCreated(a,
            runTask(a.sdk->createMergerMessage(QStringList(secret.data.msgID), QStringLiteral("记录"), {})),
            QStringLiteral("u2"));
        QCOMPARE(merged.code, 0);

        // Our own client stops at once: the message is not there for u3.
        QCOMPARE(runTask(c.sdk->createForwardMessage(secret.data.msgID)).code, ChatCode::NoSuchMessage);
        QCOMPARE(runTask(c.sdk->createMergerMessage(QStringList(secret.data.msgID), QStringLiteral("x"), {})).code,
            ChatCode::NoSuchMessage);
        QCOMPARE(runTask(c.sdk->downloadMergerMessage(merged.data.msgID)).code, ChatCode::NoSuchMessage);

        // Nor does the service take it from a client that asks anyway.
        const auto ask = [&](const QString& op, const ordered_json& args) {
            // Opens a new connection for each question. Signing in as u3 ends the session of c, as
            // a second sign-in of the same user does, so the checks made through c have to come
            // first.
            RawClient raw(m_service->url(), m_service->certificatePem());
            return raw.waitConnected() ? rawCall(raw, QStringLiteral("u3"), op, args) : std::nullopt;
        };
        ChatSendOptions to;
        to.id = QStringLiteral("raw-forward");
        to.receiver = QStringLiteral("u1");
        ChatMessage file;
        file.elemType = ElemType::File;
        file.fileElem = ChatFileElem { {}, QStringLiteral("x.pdf"), {}, {}, 0 };
        ordered_json args = to.toJson();
        args["message"] = file.toJson();
        // Names the message whose stored file is to be reused. It is added by hand after toJson,
        // on a file element that has a name but no address of its own.
        args["message"]["forwardOf"] = secret.data.msgID.toStdString();
        auto answer = ask(QStringLiteral("sendMessage"), args);
        QVERIFY(answer);
        QCOMPARE(answer->code, ChatCode::NoSuchMessage);

        ChatMessage bundle;
        bundle.elemType = ElemType::Merger;
        // The second way to refer to a message: the IDs that a merged forward lists. The service
        // has to check the sender's view of each of them, just as for a single forward.
        bundle.mergerElem = ChatMergerElem { false, QStringLiteral("x"), {}, QStringList(secret.data.msgID) };
        to.id = QStringLiteral("raw-merged");
        args = to.toJson();
        args["message"] = bundle.toJson();
        answer = ask(QStringLiteral("sendMessage"), args);
        QVERIFY(answer);
        QCOMPARE(answer->code, ChatCode::NoSuchMessage);

        ordered_json open = ordered_json::object();
        open["msgID"] = merged.data.msgID.toStdString();
        answer = ask(QStringLiteral("downloadMergerMessage"), open);
        QVERIFY(answer);
        QCOMPARE(answer->code, ChatCode::NoSuchMessage);
        // u1 was sent nothing by u3.
        QTest::qWait(50);
        QVERIFY(a.ear.messages.isEmpty());
    }

    void aMergedForwardCarriesFilesAsTheyWereAlsoNested()
    {
        auto& a = signedIn("a", "u1");
        auto& b = signedIn("b", "u2");
        auto& c = signedIn("c", "u3");
        QTemporaryDir dir;
        QByteArray bytes;
        const auto picture = sendCreated(a, makeFile(a, ElemType::Image, dir.path(), &bytes), QStringLiteral("u2"));
        const auto words = sendText(a, QStringLiteral("u2"), QStringLiteral("这张怎么样"));
        QVERIFY(picture.ok() && words.ok());
        // The order of the IDs is the order in which the messages are found again inside the
        // merged forward: the picture first, then the text.
        const QStringList ids = { picture.data.msgID, words.data.msgID };
        const auto x = sendCreated(b,
            runTask(b.sdk->createMergerMessage(ids, QStringLiteral("用户u1和用户u2的聊天记录"),
                { QStringLiteral("用户u1：[图片]"), QStringLiteral("用户u1：这张怎么样") })),
            QStringLiteral("u3"));
        QCOMPARE(x.code, 0);
        // Recalled after the forward: the merged forward keeps what it carried.
        QCOMPARE(runTask(a.sdk->revokeMessage(words.data.msgID)).code, 0);

        const auto inside = runTask(c.sdk->downloadMergerMessage(x.data.msgID));
        QCOMPARE(inside.code, 0);
        QCOMPARE(inside.data.size(), 2);
        QCOMPARE(inside.data.at(0).elemType, ElemType::Image);
        QCOMPARE(inside.data.at(0).sender, QStringLiteral("u1"));
        // Worked out for the one who asks and not stored with the message. The picture is from u1,
        // so it reads false here for u3 and true further down, where u1 opens the same forward.
        QCOMPARE(inside.data.at(0).isSelf, std::optional<bool>(false));
        QCOMPARE(fetched(storedUrlOf(inside.data.at(0))), bytes);
        QCOMPARE(inside.data.at(1).textElem->text, QStringLiteral("这张怎么样"));
        QVERIFY(inside.data.at(1).status != MessageStatus::Recalled);

        // u3 forwards it on to u1's group-less peer u1; u1 opens the outer and the inner one.
        const auto y
            = sendCreated(c, runTask(c.sdk->createMergerMessage(QStringList(x.data.msgID), QStringLiteral("转发"), {})),
                QStringLiteral("u1"));
        QCOMPARE(y.code, 0);
        // Opening goes one level at a time. The outer forward holds a single message, x itself,
        // and x is then opened by its own ID. It was sent from u2 to u3, so u1 can reach it only
        // by way of y.
        const auto outer = runTask(a.sdk->downloadMergerMessage(y.data.msgID));
        QCOMPARE(outer.code, 0);
        QCOMPARE(outer.data.size(), 1);
        QCOMPARE(outer.data.first().msgID, x.data.msgID);
        const auto nested = runTask(a.sdk->downloadMergerMessage(x.data.msgID));
        QCOMPARE(nested.code, 0);
        QCOMPARE(nested.data.size(), 2);
        QCOMPARE(nested.data.at(0).isSelf, std::optional<bool>(true));
        // A plain message is no merged forward.
        QCOMPARE(runTask(a.sdk->downloadMergerMessage(words.data.msgID)).code, ChatCode::InvalidParameter);
    }

    void deviceOnlyValuesOutliveTheClientPerUser()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        auto withStore = [&] { return clientWithStore(dir); };
        QString msgID;
        {
            // The inner block ends this client, and with it its hold on the store, before the next
            // one opens the same file. What is found afterwards must come from the disk or from
            // the service.
            auto sdk = withStore();
            QCOMPARE(runTask(sdk->login("u1", m_service->signatureFor("u1"))).code, 0);
            const auto created = runTask(sdk->createTextMessage(QStringLiteral("hello")));
            ChatSendOptions o;
            o.id = created.data.id;
            o.receiver = QStringLiteral("u2");
            // Quotes and a piece of SQL have to come back character by character, which asks of
            // the store that it treats the value as data and not as part of a statement.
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
        // u2 received the message and so finds it. The empty fields below are thus due to the
        // values being kept per user, and not to the message being absent.
        QCOMPARE(seen.data.size(), 1);
        QVERIFY(seen.data.first().localCustomData.isEmpty());
        QVERIFY(!seen.data.first().localCustomInt);
    }

    void anUnsentMessageOutlivesSignOutAndRestartForItsAccountOnly_data()
    {
        QTest::addColumn<bool>("onItsWay");
        QTest::newRow("refused") << false;
        QTest::newRow("still on its way at sign-out") << true;
    }
    void anUnsentMessageOutlivesSignOutAndRestartForItsAccountOnly()
    {
        QFETCH(bool, onItsWay);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        auto withStore = [&] {
            auto o = options();
            o.localStorePath = dir.filePath(QStringLiteral("local.sqlite"));
            // The service holds the send for 2000 ms while the sign-out waits no longer than 200
            // ms, so in the second row the logout goes through with the message still unanswered.
            o.signOutWaitMs = 200;
            auto sdk = std::make_unique<NetworkChatSdk>(m_service->url(), o);
            runTask(sdk->initSdk(SdkAppId, nullptr));
            return sdk;
        };
        auto signIn = [&](NetworkChatSdk& sdk, const QString& userID) {
            return runTask(sdk.login(userID, m_service->signatureFor(userID))).ok();
        };
        auto unsentTo = [](NetworkChatSdk& sdk, const QString& peer) {
            ChatHistoryQuery query;
            query.userID = peer;
            query.count = 20;
            return runTask(sdk.getUnsentMessageList(query)).data;
        };
        auto sdk = withStore();
        QVERIFY(signIn(*sdk, QStringLiteral("u1")));
        const auto created = runTask(sdk->createTextMessage(QStringLiteral("没发出去")));
        ChatSendOptions o;
        o.id = created.data.id;
        o.receiver = QStringLiteral("u2");
        if (onItsWay) {
            m_service->delay(QStringLiteral("sendMessage"), 2000);
            auto sending = sdk->sendMessage(o);
            // The service must have the request before the logout starts. Otherwise the logout
            // could overtake it, and the row would no longer be about a message on its way.
            QTRY_VERIFY(m_service->operations().contains(QStringLiteral("sendMessage")));
            QVERIFY(runTask(sdk->logout()).ok());
            QVERIFY(!runTask(std::move(sending)).ok());
        } else {
            m_service->failNext(QStringLiteral("sendMessage"), 1, 6012, QStringLiteral("refused"));
            QVERIFY(!runTask(sdk->sendMessage(o)).ok());
            QVERIFY(runTask(sdk->logout()).ok());
        }
        // The delay and the refusal would otherwise still be in force for the resend at the end.
        m_service->clearFaults();

        // The account signed in again, and after a restart: it is there, failed.
        QVERIFY(signIn(*sdk, QStringLiteral("u1")));
        // The first pass reads through the client that signed out and in again, the second through
        // a new client on the same store. Each pass ends by replacing the client, so the checks
        // after the loop run on yet another one.
        for (int run = 0; run < 2; ++run) {
            const QList<ChatMessage> kept = unsentTo(*sdk, QStringLiteral("u2"));
            QCOMPARE(kept.size(), 1);
            QCOMPARE(kept.first().id, created.data.id);
            QCOMPARE(kept.first().textElem->text, QStringLiteral("没发出去"));
            QCOMPARE(kept.first().status, MessageStatus::Failed);
            // The new client is built before the assignment destroys the old one, so for a moment
            // two of them have the same store.
            sdk = withStore();
            QVERIFY(signIn(*sdk, QStringLiteral("u1")));
        }
        // Nobody else sees it.
        auto other = withStore();
        QVERIFY(signIn(*other, QStringLiteral("u3")));
        QVERIFY(unsentTo(*other, QStringLiteral("u2")).isEmpty());
        other.reset();

        // Sent at last: it is no longer kept, and the service holds it once.
        const auto sent = runTask(sdk->resendMessage(created.data.id));
        QCOMPARE(sent.code, 0);
        sdk = withStore();
        QVERIFY(signIn(*sdk, QStringLiteral("u1")));
        QVERIFY(unsentTo(*sdk, QStringLiteral("u2")).isEmpty());
        ChatHistoryQuery query;
        query.userID = QStringLiteral("u2");
        query.count = 20;
        const auto history = runTask(sdk->getHistoryMessageList(query));
        // In the second row the service had already received the message once before the resend. A
        // single entry shows that both requests came to one message.
        QCOMPARE(history.data.size(), 1);
        QCOMPARE(history.data.first().msgID, sent.data.msgID);
    }

    // A picture whose upload outlasts the sign-out and the next account's
    // sign-in is not sent in that account's session: it stays failed for
    // the account it was written by.
    void aSendOutlivingItsSessionStaysFailedForItsAccount()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        auto o = options();
        o.localStorePath = dir.filePath(QStringLiteral("local.sqlite"));
        o.signOutWaitMs = 100;
        NetworkChatSdk sdk(m_service->url(), o);
        runTask(sdk.initSdk(SdkAppId, nullptr));
        QVERIFY(runTask(sdk.login(QStringLiteral("u1"), m_service->signatureFor(QStringLiteral("u1")))).ok());
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(QColor(20, 120, 200));
        const QString path = dir.filePath(QStringLiteral("picture.png"));
        QVERIFY(image.save(path, "PNG"));
        const auto picture = runTask(sdk.createImageMessage(path));
        QVERIFY(picture.ok());
        ChatSendOptions send;
        send.id = picture.data.id;
        send.receiver = QStringLiteral("u2");
        // The upload is held for 1500 ms, while the sign-out waits 100 ms, which leaves time to
        // sign out and in as u3 before it ends.
        m_service->delayUploads(1500);
        const int puts = m_service->fileServer()->requests().size();
        auto sending = sdk.sendMessage(send);
        // Once the file server has seen a request beyond the noted count, the upload has begun,
        // and the logout then meets a send that is really under way.
        QTRY_VERIFY(m_service->fileServer()->requests().size() > puts);
        QVERIFY(runTask(sdk.logout()).ok());
        QVERIFY(runTask(sdk.login(QStringLiteral("u3"), m_service->signatureFor(QStringLiteral("u3")))).ok());
        // Emptied after u3 has signed in, so a sendMessage found below would have been sent in the
        // session of u3.
        m_service->clearRequests();
        const auto sent = runTask(std::move(sending));
        QVERIFY(!sent.ok());
        QVERIFY(!m_service->operations().contains(QStringLiteral("sendMessage")));

        // The same query is asked twice, naming only the peer u2. Whose messages it brings depends
        // on the account signed in: none for u3, the failed picture for u1.
        ChatHistoryQuery query;
        query.userID = QStringLiteral("u2");
        query.count = 20;
        QVERIFY(runTask(sdk.getUnsentMessageList(query)).data.isEmpty());
        QVERIFY(runTask(sdk.logout()).ok());
        QVERIFY(runTask(sdk.login(QStringLiteral("u1"), m_service->signatureFor(QStringLiteral("u1")))).ok());
        const QList<ChatMessage> kept = runTask(sdk.getUnsentMessageList(query)).data;
        QCOMPARE(kept.size(), 1);
        QCOMPARE(kept.first().id, picture.data.id);
        QCOMPARE(kept.first().status, MessageStatus::Failed);
    }

    // A draft changed while the service is away outlives the run: after a
    // restart the newest draft is the conversation's, never the older one the
    // service held, and never over a message that failed after it.
    void theNewestDraftWinsAfterARestart_data()
    {
        // An empty awayDraft means that no new text is set while the service is away, and emptied
        // means that the draft is then cleared explicitly. An empty shown stands for a
        // conversation without a draft. The last row does neither, so there the failed message
        // alone has to keep the old draft from showing.
        QTest::addColumn<QString>("awayDraft");
        QTest::addColumn<bool>("sentAway");
        QTest::addColumn<bool>("emptied");
        QTest::addColumn<QString>("shown");
        QTest::newRow("changed while away") << QStringLiteral("新草稿") << false << false << QStringLiteral("新草稿");
        QTest::newRow("sent while away and emptied") << QString() << true << true << QString();
        QTest::newRow("a message failed after it") << QString() << true << false << QString();
    }
    void theNewestDraftWinsAfterARestart()
    {
        QFETCH(QString, awayDraft);
        QFETCH(bool, sentAway);
        QFETCH(bool, emptied);
        QFETCH(QString, shown);
        // The service's clock a minute behind: the draft it took is older than what is left here next.
        m_service->engine().setClock([] { return QDateTime::currentMSecsSinceEpoch() - 60000; });
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        auto withStore = [&] { return clientWithStore(dir); };
        const QString u1 = QStringLiteral("u1");
        const QString id = QStringLiteral("c2c_u2");
        auto sdk = withStore();
        QVERIFY(runTask(sdk->login(u1, m_service->signatureFor(u1))).ok());
        const auto hello = runTask(sdk->createTextMessage(QStringLiteral("在吗")));
        ChatSendOptions o;
        o.id = hello.data.id;
        o.receiver = QStringLiteral("u2");
        QVERIFY(runTask(sdk->sendMessage(o)).ok());
        QVERIFY(runTask(sdk->setConversationDraft(id, QStringLiteral("旧草稿"))).ok());

        m_service->refuseConnections(true);
        m_service->dropAll();
        // Waits until the service has let go of the session, so that the calls below meet a
        // service that is really away.
        QTRY_COMPARE(m_service->sessionCount(), 0);
        if (sentAway) {
            const auto stale = runTask(sdk->createTextMessage(QStringLiteral("旧草稿")));
            o.id = stale.data.id;
            QVERIFY(!runTask(sdk->sendMessage(o)).ok());
        }
        // The call reports a failure because the service cannot be reached, yet the draft has to
        // be kept on the device. The failed result is expected and says nothing about the local
        // copy.
        if (!awayDraft.isEmpty())
            QVERIFY(!runTask(sdk->setConversationDraft(id, awayDraft)).ok());
        if (emptied)
            QVERIFY(!runTask(sdk->setConversationDraft(id, std::nullopt)).ok());
        // The run ends while the service is away; the next one signs in.
        sdk.reset();
        // Connections are accepted again only after the old client is gone. It could otherwise
        // reconnect and hand over the draft itself, and the restart would not be tested.
        m_service->refuseConnections(false);
        m_service->clearRequests();
        sdk = withStore();
        QVERIFY(runTask(sdk->login(u1, m_service->signatureFor(u1))).ok());
        const auto row = runTask(sdk->getConversation(id));
        QVERIFY(row.ok());
        // An empty text in the row becomes an empty optional, because a conversation without a
        // draft has no value here rather than an empty string.
        const std::optional<QString> expected = shown.isEmpty() ? std::nullopt : std::optional<QString>(shown);
        QCOMPARE(row.data.draftText, expected);
        if (sentAway) {
            QVERIFY(row.data.lastMessage);
            QCOMPARE(row.data.lastMessage->status, MessageStatus::Failed);
        }
        // The service is given the draft left here, the older one it held is not given back.
        const auto given = [this] {
            QList<ordered_json> drafts;
            for (const ChatRecordedCall& call : m_service->requests()) {
                if (call.operation == QStringLiteral("setConversationDraft"))
                    drafts.append(call.arguments["draftText"]);
            }
            return drafts;
        };
        if (!awayDraft.isEmpty() || emptied) {
            QTRY_COMPARE(given().size(), 1);
            // A default ordered_json is null, so a cleared draft is expected to be given as null
            // and a changed one as its text: the first row gives the new draft, the second null.
            // In the third no draft was touched while away, and nothing is given.
            QVERIFY(given().first() == (shown.isEmpty() ? ordered_json() : ordered_json(shown.toStdString())));
        } else {
            QVERIFY(given().isEmpty());
        }
    }

    void aDeletedUnsentMessageIsNotKept()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        auto o = options();
        o.localStorePath = dir.filePath(QStringLiteral("local.sqlite"));
        auto sdk = std::make_unique<NetworkChatSdk>(m_service->url(), o);
        runTask(sdk->initSdk(SdkAppId, nullptr));
        QCOMPARE(runTask(sdk->login(QStringLiteral("u1"), m_service->signatureFor(QStringLiteral("u1")))).code, 0);
        const auto created = runTask(sdk->createTextMessage(QStringLiteral("删掉它")));
        ChatSendOptions so;
        so.id = created.data.id;
        so.receiver = QStringLiteral("u2");
        m_service->failNext(QStringLiteral("sendMessage"), 1, 6012, QStringLiteral("refused"));
        QVERIFY(!runTask(sdk->sendMessage(so)).ok());
        // Deleted by its local ID, the one known for a message that the service refused. The
        // client built next reads the same store, so the deletion has to reach the disk and not
        // just the memory of this client.
        QCOMPARE(runTask(sdk->deleteMessages(QStringList(created.data.id))).code, 0);
        sdk = std::make_unique<NetworkChatSdk>(m_service->url(), o);
        runTask(sdk->initSdk(SdkAppId, nullptr));
        QCOMPARE(runTask(sdk->login(QStringLiteral("u1"), m_service->signatureFor(QStringLiteral("u1")))).code, 0);
        ChatHistoryQuery query;
        query.userID = QStringLiteral("u2");
        query.count = 20;
        QVERIFY(runTask(sdk->getUnsentMessageList(query)).data.isEmpty());
    }

    void aResendOfTheSameMessageMakesNothingNew()
    {
        auto& a = signedIn("a", "u1");
        // Held for 4000 ms, twice the time-out of the client below, so the first send is sure to
        // end as timed out although the service has the request.
        m_service->delay(QStringLiteral("sendMessage"), 4000);
        NetworkChatOptions o = options();
        // The answer is lost to a short time-out; the service made the message anyway.
        // Short for the send, yet long enough for the sign-in of a slow (sanitizer) build.
        o.requestTimeoutMs = 2000;
        NetworkChatSdk quick(m_service->url(), o);
        QCOMPARE(runTask(quick.initSdk(SdkAppId, nullptr)).code, 0);
        Q_UNUSED(a);
        QCOMPARE(runTask(quick.login("u3", m_service->signatureFor("u3"))).code, 0);
        const auto created = runTask(quick.createTextMessage(QStringLiteral("once")));
        ChatSendOptions so;
        so.id = created.data.id;
        so.receiver = QStringLiteral("u1");
        QCOMPARE(runTask(quick.sendMessage(so)).code, ChatCode::TimedOut);
        // Sent again while the service still holds the first: whichever it makes first is the one.
        m_service->clearFaults();
        // Uses the local ID of the first attempt, not a newly created message, so both requests
        // speak of the same one.
        const auto again = runTask(quick.resendMessage(created.data.id));
        QCOMPARE(again.code, 0);
        QTest::qWait(700);
        const auto history = runTask(quick.getConversationList(QString(), 10));
        QCOMPARE(history.data.conversationList.size(), 1);
        QCOMPARE(history.data.conversationList.first().lastMessage->msgID, again.data.msgID);
        const auto page = runTask(a.sdk->getTotalUnreadMessageCount());
        // Seen from the receiver: a second copy of the message would raise the unread count to 2,
        // even if the sender's conversation list still showed one row.
        QCOMPARE(page.data, 1);
    }
};

KOLVANE_TEST_CLASS(TestNetworkChatSdk)
#include "test_network_chat_sdk.moc"
