/*
 * Drives one in-process chat engine through several signed-in clients and checks both what calls
 * answer and what listeners hear. Before a test, a fresh ChatEngine is built whose clock reads
 * m_now, so a test moves time by adding to that member. signIn puts an SDK on the engine, attaches
 * an Ear and logs in; sendText then creates and sends a message through it. Answers are tasks that
 * runTask waits for, while events reach the Ear later and are polled with QTRY_COMPARE. The SDKs
 * refer to the engine, so they have to be dropped before it is replaced.
 */
#include "SuiteMain.h"
#include "platform/chat/ChatSignature.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/InProcessChatSdk.h"

#include "TestTasks.h"

#include <QTest>

#include <memory>

using namespace kolvane::chat;

namespace {

// The engine and signature() must share this key, or the logins in signIn would be refused.
const QByteArray Key = "test-signature-key";
// In milliseconds, and a whole number of seconds, so dividing by 1000 loses nothing: signatures
// and message timestamps count from 1700000000.
constexpr qint64 Start = 1700000000000;

// Everything one signed-in client hears.
struct Ear : ChatSdkListener, ChatConversationListener, ChatMessageListener {
    QStringList events;
    QList<ChatMessage> messages;
    QList<ChatConversation> conversations;
    // Reported totals are appended, not overwritten, so a test can check the order of changes,
    // such as 1 and then 0.
    QList<int> totals;
    QStringList revoked;

    void onKickedOffline() override { events << "kicked"; }
    void onUserSigExpired() override { events << "expired"; }
    // New and changed conversations go into the same list, so last() is the latest state whichever
    // callback brought it.
    void onNewConversation(const QList<ChatConversation>& l) override { conversations += l; }
    void onConversationChanged(const QList<ChatConversation>& l) override { conversations += l; }
    void onTotalUnreadMessageCountChanged(int n) override { totals << n; }
    void onRecvNewMessage(const ChatMessage& m) override { messages << m; }
    void onRecvMessageRevoked(const QString& id) override { revoked << id; }
};

// The Work type matters to groupRefusals, which expects this kind of group to refuse a mention of
// all members.
ChatGroupInfo groupInfo(const QString& id, const QString& owner, const QString& name = {})
{
    ChatGroupInfo info;
    info.groupID = id;
    info.groupType = GroupType::Work;
    info.groupName = name;
    info.owner = owner;
    return info;
}

// signIn gives the SDK the address of ear, so a Client must stay where it was created. The map
// therefore holds it through a unique_ptr.
struct Client {
    std::unique_ptr<InProcessChatSdk> sdk;
    Ear ear;
};

} // namespace

class TestChatClient : public QObject {
    Q_OBJECT
    std::unique_ptr<ChatEngine> m_engine;
    // The engine's clock callback reads this member directly, so a change takes effect at the
    // engine's next look at the time.
    qint64 m_now = Start;
    // Keyed by user id, or by the alias given to signIn. Declared after m_engine, so the clients
    // are also destroyed first when the test object goes.
    std::map<QString, std::unique_ptr<Client>> m_clients;

    // The expiry is an absolute time in seconds: at Start the default lifetime gives 1700000000 +
    // 3600 = 1700003600. A negative lifetime makes a signature that has already run out.
    QString signature(const QString& user, qint64 lifetimeSeconds = 3600)
    {
        return ChatSignature::make(Key, user, m_now / 1000 + lifetimeSeconds);
    }

    // Signing in under a key already in the map destroys the client stored there. To keep two
    // clients of one user alive, pass a different name in as. The returned reference is good until
    // that key is reused or cleanup runs.
    Client& signIn(const QString& user, const QString& as = {})
    {
        auto& client = m_clients[as.isEmpty() ? user : as];
        client = std::make_unique<Client>();
        client->sdk = std::make_unique<InProcessChatSdk>(*m_engine);
        client->sdk->addConversationListener(&client->ear);
        client->sdk->addMessageListener(&client->ear);
        // QVERIFY leaves its function with a bare return, which would not compile in one that
        // returns a reference, hence the lambda. A failed check ends just the lambda: the failure
        // is recorded and the test goes on.
        [&] {
            QVERIFY(runTask(client->sdk->initSdk(1400000001, &client->ear)).ok());
            QVERIFY(runTask(client->sdk->login(user, signature(user))).ok());
        }();
        return *client;
    }

    // Sending takes two steps: the SDK first creates a draft, then sends it by the draft's id.
    // Fill in to for a peer, or leave it empty and give group.
    ChatMessage sendText(Client& from, const QString& text, const QString& to, const QString& group = {})
    {
        const auto created = runTask(from.sdk->createTextMessage(text));
        ChatSendOptions options;
        options.id = created.data.id;
        options.receiver = to;
        options.groupID = group;
        const auto sent = runTask(from.sdk->sendMessage(options));
        [&] { QCOMPARE(sent.code, 0); }();
        return sent.data;
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so sequence numbers and
    // unread counts start afresh and tests may expect a first seq of 1.
    void init()
    {
        m_now = Start;
        m_engine = std::make_unique<ChatEngine>();
        m_engine->setClock([this] { return m_now; });
        m_engine->setSignatureKey(Key);
        for (const auto* id : { "txim1", "txim2", "txim3" })
            m_engine->addUser(ChatUserInfo { id, QStringLiteral("user %1").arg(id), "", "", 0, 0, 0, 0, 0 });
    }
    // Qt Test also calls this after a failed test. The engine itself stays until the next init
    // replaces it, by which time no client refers to it.
    void cleanup() { m_clients.clear(); }

    void textReachesThePeer()
    {
        auto& a = signIn("txim1");
        auto& b = signIn("txim2");
        // Time moves after both sign-ins, so the expected timestamp of 1700000005 shows it is
        // taken at sending and not at login.
        m_now += 5000;
        const auto sent = sendText(a, "你好", "txim2");
        QVERIFY(!sent.msgID.isEmpty());
        QCOMPARE(sent.seq, std::optional<QString>("1"));
        QCOMPARE(sent.timestamp, (Start + 5000) / 1000);
        QCOMPARE(sent.status, MessageStatus::Sent);
        QCOMPARE(sent.isSelf, std::optional(true));

        QTRY_COMPARE(b.ear.messages.size(), 1);
        QCOMPARE(b.ear.messages[0].textElem->text, QStringLiteral("你好"));
        // The flag depends on who looks: the same message is isSelf true in the sender's answer
        // and false here.
        QCOMPARE(b.ear.messages[0].isSelf, std::optional(false));
        QCOMPARE(b.ear.messages[0].userID, QStringLiteral("txim1"));
        QTRY_COMPARE(b.ear.totals, QList<int>({ 1 }));
        QCOMPARE(b.ear.conversations.last().conversationID, QStringLiteral("c2c_txim1"));
        QCOMPARE(b.ear.conversations.last().unreadCount, 1);
        QCOMPARE(b.ear.conversations.last().recvOpt, std::optional(0));

        const auto conversation = runTask(b.sdk->getConversation("c2c_txim1"));
        QCOMPARE(conversation.data.unreadCount, 1);
        QCOMPARE(conversation.data.lastMessage->msgID, sent.msgID);

        // Reading it clears the count and marks it read for the sender.
        QVERIFY(runTask(b.sdk->markConversationRead("c2c_txim1")).ok());
        QTRY_COMPARE(b.ear.totals, QList<int>({ 1, 0 }));
        // The read mark is looked up through the sender's client, since it was the peer's read
        // call that set it.
        const auto seen = runTask(a.sdk->findMessages({ sent.msgID }));
        QCOMPARE(seen.data.value(0).isPeerRead, std::optional(true));
    }

    // One sequence runs through the whole group, whoever sends: the first message from a gets 1
    // and the next, from b, gets 2.
    void groupMessagesReachEveryMemberInSequence()
    {
        QVERIFY(m_engine->createGroup(groupInfo("@KWDX#5", "txim1", "订单 5"), { "txim2", "txim3" })
                    .ok());
        auto& a = signIn("txim1");
        auto& b = signIn("txim2");
        auto& c = signIn("txim3");
        const auto first = sendText(a, "一", {}, "@KWDX#5");
        const auto second = sendText(b, "二", {}, "@KWDX#5");
        QCOMPARE(first.seq, std::optional<QString>("1"));
        QCOMPARE(second.seq, std::optional<QString>("2"));
        QTRY_COMPARE(c.ear.messages.size(), 2);
        QCOMPARE(c.ear.messages[0].seq, first.seq);
        QCOMPARE(c.ear.messages[1].seq, second.seq);
        QCOMPARE(c.ear.messages[1].groupID, QStringLiteral("@KWDX#5"));
        // a took part in both messages but hears one, because its own message is not delivered
        // back to it.
        QTRY_COMPARE(a.ear.messages.size(), 1);
        QTRY_COMPARE(c.ear.totals.last(), 2);

        // With no starting message, Older begins at the newest one and lists backwards, so index 0
        // is the second message.
        const auto history = runTask(c.sdk->getHistoryMessageList(ChatHistoryQuery { {}, "@KWDX#5", 20, HistoryDirection::Older, {} }));
        QCOMPARE(history.data.size(), 2);
        QCOMPARE(history.data[0].msgID, second.msgID);
    }

    void groupRefusals_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QStringList>("atUsers");
        QTest::addColumn<int>("code");
        // The first row names a group that is not created. In the second, the group belongs to
        // txim3 and has no other members, so txim1 is outside it. In the third, txim1 owns the
        // group, which leaves the mention as the reason for refusal.
        QTest::newRow("no such group") << "@KWDX#404" << QStringList() << ChatCode::NoSuchGroup;
        QTest::newRow("not a member") << "@KWDX#6" << QStringList() << ChatCode::NotGroupMember;
        QTest::newRow("@all in a work group") << "@KWDX#5" << QStringList({ AtType::AllMembers }) << ChatCode::InvalidParameter;
    }
    void groupRefusals()
    {
        QFETCH(QString, group);
        QFETCH(QStringList, atUsers);
        QFETCH(int, code);
        m_engine->createGroup(groupInfo("@KWDX#5", "txim1"), {});
        m_engine->createGroup(groupInfo("@KWDX#6", "txim3"), {});
        auto& a = signIn("txim1");
        const auto created = runTask(a.sdk->createTextAtMessage("hi", atUsers));
        ChatSendOptions options;
        options.id = created.data.id;
        options.groupID = group;
        // The refusal is expected from the send, so a draft can be made with a mention its group
        // will not accept.
        const auto sent = runTask(a.sdk->sendMessage(options));
        QCOMPARE(sent.code, code);
        QVERIFY(!sent.desc.isEmpty());
        if (code == ChatCode::InvalidParameter)
            QVERIFY(sent.desc.contains("not support @all"));
    }

    void pinDeleteAndClear()
    {
        auto& a = signIn("txim1");
        signIn("txim2");
        signIn("txim3");
        sendText(a, "to two", "txim2");
        // One second between the messages gives the conversations different times, so the later
        // one, c2c_txim3, is expected first.
        m_now += 1000;
        sendText(a, "to three", "txim3");
        // Fetches the list anew at each call, so the same lambda shows the order before and after
        // a change. A page of 40 easily holds the two conversations.
        auto ids = [&] {
            QStringList list;
            for (const auto& c : runTask(a.sdk->getConversationList({}, 40)).data.conversationList)
                list << c.conversationID;
            return list;
        };
        QCOMPARE(ids(), QStringList({ "c2c_txim3", "c2c_txim2" }));
        QVERIFY(runTask(a.sdk->pinConversation("c2c_txim2", true)).ok());
        QCOMPARE(ids(), QStringList({ "c2c_txim2", "c2c_txim3" }));
        QVERIFY(runTask(a.sdk->getConversation("c2c_txim2")).data.isPinned);

        // With a page size of 1 the pinned conversation fills the first page. Its nextSeq is the
        // cursor for the second, which holds c2c_txim3 and reports the end.
        const auto page = runTask(a.sdk->getConversationList({}, 1)).data;
        QCOMPARE(page.isFinished, false);
        const auto rest = runTask(a.sdk->getConversationList(page.nextSeq, 1)).data;
        QCOMPARE(rest.conversationList.value(0).conversationID, QStringLiteral("c2c_txim3"));
        QVERIFY(rest.isFinished);

        // Clearing empties a conversation but keeps it: it can still be fetched, without a last
        // message, and is still listed after c2c_txim2 is deleted below.
        QVERIFY(runTask(a.sdk->clearC2CHistoryMessage("txim3")).ok());
        QVERIFY(!runTask(a.sdk->getConversation("c2c_txim3")).data.lastMessage.has_value());
        QVERIFY(runTask(a.sdk->getHistoryMessageList(ChatHistoryQuery { "txim3", {}, 20, 0, {} })).data.isEmpty());
        // Clearing is the user's own: the peer keeps the message.
        auto& c = *m_clients["txim3"];
        QCOMPARE(runTask(c.sdk->getHistoryMessageList(ChatHistoryQuery { "txim1", {}, 20, 0, {} })).data.size(), 1);

        QVERIFY(runTask(a.sdk->deleteConversation("c2c_txim2")).ok());
        QCOMPARE(ids(), QStringList({ "c2c_txim3" }));
        // A second delete is not a silent success: the conversation is gone, so the call answers
        // with an error code.
        QCOMPARE(runTask(a.sdk->deleteConversation("c2c_txim2")).code, ChatCode::NoSuchConversation);
    }

    void recallShowsOnBothSides()
    {
        auto& a = signIn("txim1");
        auto& b = signIn("txim2");
        const auto sent = sendText(a, "oops", "txim2");
        // One minute on, the message can still be recalled. Both clients then see the status
        // Recalled on the message, which stays in place and is not removed.
        m_now += 60000;
        QVERIFY(runTask(a.sdk->revokeMessage(sent.msgID)).ok());
        QTRY_COMPARE(b.ear.revoked, QStringList({ sent.msgID }));
        QCOMPARE(runTask(a.sdk->findMessages({ sent.msgID })).data.value(0).status, MessageStatus::Recalled);
        QCOMPARE(runTask(b.sdk->getConversation("c2c_txim1")).data.lastMessage->status, MessageStatus::Recalled);
        // The peer is refused for not being the sender, even though it holds the same message.
        QCOMPARE(runTask(b.sdk->revokeMessage(sent.msgID)).code, ChatCode::NotMessageSender);

        const auto late = sendText(a, "late", "txim2");
        // Moves on by exactly the window's length, which is already too late: the limit itself
        // lies outside the window.
        m_now += ChatEngine::RecallWindowSeconds * 1000;
        QCOMPARE(runTask(a.sdk->revokeMessage(late.msgID)).code, ChatCode::RecallTooLate);
    }

    void secondSignInKicksTheFirst()
    {
        auto& first = signIn("txim1");
        // The alias keeps the first client in the map. Without it the first one would be destroyed
        // before it could hear that it was kicked.
        auto& second = signIn("txim1", "txim1 again");
        QTRY_COMPARE(first.ear.events, QStringList({ "kicked" }));
        QVERIFY(second.ear.events.isEmpty());
        QCOMPARE(runTask(first.sdk->getTotalUnreadMessageCount()).code, ChatCode::NotSignedIn);
        QCOMPARE(runTask(second.sdk->getLoginUser()).data, QStringLiteral("txim1"));
    }

    void signaturesAreChecked()
    {
        // Builds its SDK by hand because signIn insists on a successful login, and the first four
        // logins here must fail.
        InProcessChatSdk sdk(*m_engine);
        Ear ear;
        QVERIFY(runTask(sdk.initSdk(1, &ear)).ok());
        QCOMPARE(runTask(sdk.login("txim1", {})).code, ChatCode::SignatureInvalid);
        QCOMPARE(runTask(sdk.login("txim1", signature("txim2"))).code, ChatCode::SignatureInvalid);
        // User and expiry are right here and the key alone differs, so the refusal can come from
        // nothing else.
        QCOMPARE(runTask(sdk.login("txim1", ChatSignature::make("other key", "txim1", Start / 1000 + 60))).code,
            ChatCode::SignatureInvalid);
        // Key and user match but the expiry lies one second before the clock, so the answer is
        // SignatureExpired and not SignatureInvalid.
        QCOMPARE(runTask(sdk.login("txim1", signature("txim1", -1))).code, ChatCode::SignatureExpired);

        QVERIFY(runTask(sdk.login("txim1", signature("txim1", 60))).ok());
        // The signature lasts 60 seconds and the clock moves 61. The next call answers
        // SignatureExpired and the listener hears of it; after that the client counts as signed
        // out, so the same call answers NotSignedIn.
        m_now += 61000;
        QCOMPARE(runTask(sdk.getTotalUnreadMessageCount()).code, ChatCode::SignatureExpired);
        QTRY_COMPARE(ear.events, QStringList({ "expired" }));
        QCOMPARE(runTask(sdk.getTotalUnreadMessageCount()).code, ChatCode::NotSignedIn);
    }

    void answersAndEventsComeAfterTheCallReturned()
    {
        auto& a = signIn("txim1");
        auto& b = signIn("txim2");
        auto created = a.sdk->createTextMessage("x");
        // The task is not ready when the call returns, so callers may attach to it, or finish
        // their own state, before an answer arrives.
        QVERIFY(!created.isReady());
        const auto id = runTask(std::move(created)).data.id;
        ChatSendOptions options;
        options.id = id;
        options.receiver = "txim2";
        auto sending = a.sdk->sendMessage(options);
        QVERIFY(!sending.isReady());
        // Checked before anything waits: the peer must hear nothing while sendMessage is still on
        // the stack.
        QVERIFY(b.ear.messages.isEmpty());
        QVERIFY(runTask(std::move(sending)).ok());
        QTRY_COMPARE(b.ear.messages.size(), 1);
    }

    void injectedFailures()
    {
        auto& a = signIn("txim1");
        // Failures are set by operation name, and the injected code and text come back unchanged
        // as the answer.
        a.sdk->injectFailure("getConversation", ChatInjectedFailure { 6017, "boom", false });
        const auto failed = runTask(a.sdk->getConversation("c2c_txim2"));
        QCOMPARE(failed.code, 6017);
        QCOMPARE(failed.desc, QStringLiteral("boom"));

        // With the last field true the call gets no answer at all. The 50 ms wait gives a wrongly
        // sent answer time to arrive before the check.
        a.sdk->injectFailure("getTotalUnreadMessageCount", ChatInjectedFailure { 0, {}, true });
        auto silent = a.sdk->getTotalUnreadMessageCount();
        QTest::qWait(50);
        QVERIFY(!silent.isReady());

        a.sdk->clearFailures();
        QVERIFY(runTask(a.sdk->getConversation("c2c_txim2")).ok());
        // The first two entries, initSdk and login, come from signIn and are skipped. Calls that
        // failed or stayed silent are recorded too, so three remain.
        QCOMPARE(a.sdk->operations().mid(2),
            QStringList({ "getConversation", "getTotalUnreadMessageCount", "getConversation" }));
        // The recorder keeps arguments but never the signature itself.
        QCOMPARE(a.sdk->calls()[1].arguments.dump(), std::string(R"({"userID":"txim1","hasUserSig":true})"));
    }

    void localDataNeverLeavesTheDevice()
    {
        auto& a = signIn("txim1");
        auto& b = signIn("txim2");
        const auto sent = sendText(a, "voice", "txim2");
        QVERIFY(runTask(a.sdk->setLocalCustomData(sent.msgID, R"({"seen":1})")).ok());
        QVERIFY(runTask(a.sdk->setLocalCustomInt(sent.msgID, 1)).ok());
        const auto mine = runTask(a.sdk->findMessages({ sent.msgID })).data.value(0);
        QCOMPARE(mine.localCustomData, QStringLiteral(R"({"seen":1})"));
        QCOMPARE(mine.localCustomInt, std::optional(1));
        // Both clients look up the same message id, yet the custom text and number are there only
        // for the one that set them.
        const auto theirs = runTask(b.sdk->findMessages({ sent.msgID })).data.value(0);
        QVERIFY(theirs.localCustomData.isEmpty());
        QVERIFY(!theirs.localCustomInt.has_value());
    }

    void historyPagesOlderAndNewer()
    {
        auto& a = signIn("txim1");
        signIn("txim2");
        QStringList ids;
        // The clock stands still during the five sends, so the order expected below cannot come
        // from timestamps.
        for (int i = 0; i < 5; ++i)
            ids << sendText(a, QString::number(i), "txim2").msgID;
        // Pages hold two messages, and the message named by from is not part of the page.
        auto page = [&](int direction, std::optional<QString> from) {
            QStringList list;
            for (const auto& m : runTask(a.sdk->getHistoryMessageList(ChatHistoryQuery { "txim2", {}, 2, direction, from })).data)
                list << m.msgID;
            return list;
        };
        QCOMPARE(page(HistoryDirection::Older, std::nullopt), QStringList({ ids[4], ids[3] }));
        QCOMPARE(page(HistoryDirection::Older, ids[3]), QStringList({ ids[2], ids[1] }));
        // Newer picks the two messages closest after the start, 2 and 3, and not the newest two.
        // They are still listed newest first.
        QCOMPARE(page(HistoryDirection::Newer, ids[1]), QStringList({ ids[3], ids[2] }));
        // Nothing is older than the first message, which gives an empty page and not an error.
        QCOMPARE(page(HistoryDirection::Older, ids[0]), QStringList());
        // From a sequence number the page holds that message itself, in either direction.
        const auto found = runTask(a.sdk->findMessages({ ids[2] })).data;
        QCOMPARE(found.size(), 1);
        QVERIFY(found.first().seq);
        const qint64 seq = found.first().seq->toLongLong();
        // Returns the whole answer and not just ids, because the last check needs its code.
        auto fromSeq = [&](int direction, qint64 from) {
            ChatHistoryQuery query { "txim2", {}, 2, direction, std::nullopt };
            query.lastMsgSeq = from;
            return runTask(a.sdk->getHistoryMessageList(query));
        };
        auto idsOf = [](const QList<ChatMessage>& list) {
            QStringList out;
            for (const auto& m : list)
                out << m.msgID;
            return out;
        };
        QCOMPARE(idsOf(fromSeq(HistoryDirection::Older, seq).data), QStringList({ ids[2], ids[1] }));
        QCOMPARE(idsOf(fromSeq(HistoryDirection::Newer, seq).data), QStringList({ ids[3], ids[2] }));
        // Five messages cannot reach seq + 100. A sequence number without a message is an error,
        // unlike running out of older messages.
        QCOMPARE(fromSeq(HistoryDirection::Older, seq + 100).code, ChatCode::NoSuchMessage);
    }

    void friendRequestsAndReactions()
    {
        struct FriendEar : ChatFriendshipListener {
            int added = 0;
            // Adds up applications, not callbacks, since one callback may carry several.
            void onFriendApplicationListAdded(const QList<ChatFriendApplication>& l) override { added += int(l.size()); }
        } friendEar;
        auto& a = signIn("txim1");
        auto& b = signIn("txim2");
        b.sdk->addFriendshipListener(&friendEar);
        QVERIFY(runTask(a.sdk->addFriend("txim2", "hi")).ok());
        QTRY_COMPARE(friendEar.added, 1);
        QCOMPARE(runTask(b.sdk->getFriendApplicationList()).data.unreadCount, 1);
        QVERIFY(runTask(b.sdk->acceptFriendApplication("txim1")).ok());
        QCOMPARE(runTask(a.sdk->getFriendList()).data.value(0).userID, QStringLiteral("txim2"));
        // friendEar lives on this function's stack while the SDK lives until cleanup, so it is
        // taken off before the function returns.
        b.sdk->removeFriendshipListener(&friendEar);

        const auto sent = sendText(a, "react", "txim2");
        QVERIFY(runTask(b.sdk->addMessageReaction(sent.msgID, "[赞]")).ok());
        const auto reactions = runTask(a.sdk->getMessageReactions({ sent.msgID })).data.value(0).reactionList;
        QCOMPARE(reactions.size(), 1);
        QCOMPARE(reactions[0].partialUserList, QStringList({ "txim2" }));
        // Seen from a: the reaction is b's, so it is listed under txim2 but not as the viewer's
        // own.
        QVERIFY(!reactions[0].reactedByMyself);
    }

    // A view that closes on a new message takes its neighbour's listener with it.
    void aListenerRemovedDuringADeliveryHearsNothingMore()
    {
        // Removes itself and its neighbour from inside the callback, so the listener list changes
        // while a message is being handed round.
        struct Closer : ChatMessageListener {
            InProcessChatSdk* sdk = nullptr;
            ChatMessageListener* other = nullptr;
            int heard = 0;
            void onRecvNewMessage(const ChatMessage&) override
            {
                ++heard;
                sdk->removeMessageListener(this);
                sdk->removeMessageListener(other);
            }
        };
        struct Counter : ChatMessageListener {
            int heard = 0;
            void onRecvNewMessage(const ChatMessage&) override { ++heard; }
        };
        auto& a = signIn("txim1");
        auto& b = signIn("txim2");
        // signIn registered the Ear first. Taking it off and adding it back last gives the order
        // closer, counter, ear.
        b.sdk->removeMessageListener(&b.ear);
        Closer closer;
        Counter counter;
        closer.sdk = b.sdk.get();
        closer.other = &counter;
        b.sdk->addMessageListener(&closer);
        b.sdk->addMessageListener(&counter);
        b.sdk->addMessageListener(&b.ear);

        sendText(a, "one", "txim2");
        // The Ear comes last, so once it has the message the two before it have had their turn and
        // their counts can be compared without waiting.
        QTRY_COMPARE(b.ear.messages.size(), 1);
        QCOMPARE(closer.heard, 1);
        QCOMPARE(counter.heard, 0);
        // A second message shows that the removals last beyond the delivery in which they were
        // made.
        sendText(a, "two", "txim2");
        QTRY_COMPARE(b.ear.messages.size(), 2);
        QCOMPARE(closer.heard, 1);
        QCOMPARE(counter.heard, 0);
    }
};

// The .moc include that follows is needed because a Q_OBJECT class is declared in a .cpp file.
KOLVANE_GUILESS_TEST_CLASS(TestChatClient)
#include "tst_chat_client.moc"
