/*
 * Drives the chat pages through the network client against a service double, breaking the link
 * between them in several ways: connections dropped and refused, answers delayed, held back, left
 * out or turned into errors. Each test runs between init(), which starts a service and signs in a
 * client with short timeouts, and cleanup(), which takes them down in a fixed order, since models,
 * locator, router and client manager are shared by the tests. The peer's messages are put straight
 * into the service, so they exist there whether or not the client is connected. The work is
 * asynchronous: QTRY macros wait for what should come, plain checks cover what must already hold.
 */
#include "ChatFixture.h"
#include "ChatServiceDouble.h"
#include "SuiteMain.h"
#include "TestTasks.h"
#include "chat/screens/CustomContactList.h"
#include "chat/screens/CustomTIMUIKitChat.h"
#include "chat/screens/CustomTIMUIKitConversation.h"
#include "chat/screens/CustomTIMUIKitHistoryMessageList.h"
#include "chat/startup/InitTxim.h"
#include "models/common/ResponseEnvelope.h"
#include "pages/chat/ChatGroupListPage.h"
#include "pages/chat/ChatPage.h"
#include "pages/chat/ContactListPage.h"
#include "pages/chat/ConversationListPage.h"
#include "platform/chat/ChatClientManager.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/kit/ChatConversationController.h"
#include "platform/chat/kit/ChatConversationModel.h"
#include "platform/chat/kit/ChatFriendshipModel.h"
#include "platform/chat/kit/ChatServiceLocator.h"
#include "platform/chat/net/NetworkChatSdk.h"
#include "router/Router.h"
#include "services/core/GlobalData.h"
#include "services/core/Logout.h"
#include "widgets/overlay/OverlayTimer.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

using namespace kolvane::chat;
using namespace chatfixture;

namespace {
// Time dividers are entries of the list too, so they are left out of the count: a divider followed
// by two messages gives 2. Tests can then compare with the number of messages said, however the
// list groups them by time.
int messageRowsOf(CustomTIMUIKitHistoryMessageList* list)
{
    int n = 0;
    for (const ChatMessage& entry : list->entries())
        n += entry.elemType != ElemType::TimeDivider ? 1 : 0;
    return n;
}

// findChildren searches the whole tree below the widget, and visibility is not looked at. A test
// that a text is absent therefore also fails when the text sits in a hidden label.
QStringList labelTextsOf(const QWidget* widget)
{
    QStringList texts;
    for (const QLabel* label : widget->findChildren<QLabel*>())
        texts << label->text();
    return texts;
}
} // namespace

// The chat over the network client while the link to the chat service drops,
// answers late or not at all.
class TestChatLink : public QObject {
    Q_OBJECT
    std::unique_ptr<ChatServiceDouble> m_service;
    // Parent of the pages the tests open, and the widget toasts are looked for in. A page made
    // with new goes with it unless the test deletes it first; Qt then takes the page out of its
    // parent's children, so it is not deleted twice.
    std::unique_ptr<QWidget> m_window;

    // Asked of the manager on each call instead of kept, because init() installs a new client for
    // each test.
    ChatSdk& sdk() { return ChatClientManager::instance().sdk(); }

    // Sent through the service and not through the client under test, so it works while the
    // client's link is cut. The receiver is fixed to Me; a test signed in as another account has
    // to call sendAs itself.
    void say(const QString& from, const QString& words)
    {
        ChatSendOptions options;
        options.receiver = Me;
        QVERIFY(m_service->sendAs(from, text(words), options).ok());
    }

    // Texts of the toasts now shown in the window. They go by timer, so a test that counts them
    // first replaces the scheduler with one that does nothing.
    QStringList toasts() const { return toastsShownIn(m_window.get()); }

    // The contacts page, or the group chats page, shown in the window.
    QWidget* openFriendsOrGroups(bool groups)
    {
        // The two page types have no common type the conditional operator could pick, so each
        // branch is cast to QWidget*.
        QWidget* page = groups ? static_cast<QWidget*>(new ChatGroupListPage(m_window.get()))
                               : static_cast<QWidget*>(new ContactListPage(m_window.get()));
        page->resize(1000, 600);
        page->show();
        return page;
    }

    // The peer's chat opened on the one message it sent, then its link to the
    // service cut and kept from coming back; null when either did not happen.
    CustomTIMUIKitChat* openOnOneMessageThenCutTheLink()
    {
        // Said before the page opens, so the message is already in the history when the chat reads
        // it.
        say(Peer, QStringLiteral("早"));
        CustomTIMUIKitChat* chat = openChatPage(m_window.get())->chatView();
        // QVERIFY cannot be used here, as it leaves the function with a plain return and this one
        // gives back a pointer. Failure is reported as null, which callers check before they touch
        // the chat.
        if (!QTest::qWaitFor([chat] { return messageRowsOf(chat->history()) == 1; }))
            return nullptr;
        // Refuse first, then drop. The client tries again after as little as 50 ms, so in the
        // other order it could be connected again before the refusal took effect.
        m_service->refuseConnections(true);
        m_service->dropAll();
        // Waits until the service counts no session, so what the caller does next really happens
        // without a link.
        if (!QTest::qWaitFor([this] { return m_service->sessionCount() == 0; }))
            return nullptr;
        return chat;
    }

private Q_SLOTS:
    // Qt Test calls this before each test function, and again for each row of a data-driven one,
    // so rows share neither service nor client.
    void init()
    {
        // These singletons outlive a single test, so whatever an earlier one left in them is
        // cleared before the new client can write to them.
        ChatConversationModel::resetForTest();
        ChatFriendshipModel::resetForTest();
        ChatServiceLocator::resetForTest();
        router().resetForTest();
        m_service = std::make_unique<ChatServiceDouble>(Key, AppId);
        QString error;
        QVERIFY2(m_service->start(0, &error), qPrintable(error));
        addUser(*m_service, Me, QStringLiteral("我"));
        addUser(*m_service, Peer, QStringLiteral("对方"));
        NetworkChatOptions options;
        // The client is given the service's own certificate as its authority, so that the
        // encrypted connection can be verified without any certificate installed on the machine.
        options.caCertificates = QSslCertificate::fromData(m_service->certificatePem(), QSsl::Pem);
        // Tests depend on this value: a send delayed by 2500 ms must fail on the client, one
        // delayed by 600 ms must still succeed. Changing it means changing those delays too.
        options.requestTimeoutMs = 1000;
        // Short retry delays, so that the client is back soon after connections are accepted again
        // and the waits of up to 10 seconds are seldom used up.
        options.reconnectDelaysMs = QList<int>({ 50, 100 });
        // The url is read once the service has started. The client has to be installed before
        // sdk() is used below, since sdk() returns whatever the manager holds.
        ChatClientManager::instance().install(std::make_unique<NetworkChatSdk>(m_service->url(), options));
        QVERIFY(runTask(sdk().initSdk(AppId, nullptr)).ok());
        QVERIFY(runTask(sdk().login(Me, m_service->signatureFor(Me))).ok());
        m_window = std::make_unique<QWidget>();
        m_window->resize(1000, 600);
        m_window->show();
    }

    void cleanup()
    {
        // Looked at while the window and its chats still exist, but checked only at the end: a
        // failing QVERIFY2 returns at once and would skip the resets below, leaving this test's
        // state to the next one.
        const bool workEnded = chatfixture::chatWorkEnded(m_window.get());
        // Takes back the scheduler some tests put in to keep their toasts on screen.
        OverlayTimer::setSchedulerForTest(nullptr);
        router().resetForTest();
        // The pages go before the locator, the client and the service, so that a chat that still
        // has something to do while closing finds them in place.
        m_window.reset();
        ChatServiceLocator::resetForTest();
        ChatClientManager::resetForTest();
        m_service.reset();
        // Cleared after pages and client are gone, so that something written while they were
        // closing, such as a draft, does not stay for the next test.
        ChatConversationModel::resetForTest();
        ChatFriendshipModel::resetForTest();
        QVERIFY2(workEnded, "the chats shown were still waiting for their client");
    }

    void whatCameWhileTheLinkWasDownShowsOnceItIsBack_data()
    {
        QTest::addColumn<int>("count");
        // The peer says one more once the link is back, before what it missed is read.
        QTest::addColumn<bool>("sayingOn");
        // Row sizes follow the page size, so they keep their meaning if it changes. Were it 20,
        // the second row would miss 45 messages, which two reads of 20 cannot bring.
        const int page = CustomTIMUIKitHistoryMessageList::PageSize;
        QTest::newRow("a few") << 3 << false;
        QTest::newRow("more than two pages") << page * 2 + 5 << false;
        QTest::newRow("a page, and one more said as it is read") << page << true;
    }
    void whatCameWhileTheLinkWasDownShowsOnceItIsBack()
    {
        QFETCH(int, count);
        QFETCH(bool, sayingOn);
        CustomTIMUIKitChat* chat = openOnOneMessageThenCutTheLink();
        QVERIFY(chat);
        // The expected conversation, oldest first. It starts with the message the helper sent, so
        // a row of 3 ends with 4 entries.
        QStringList said({ QStringLiteral("早") });
        for (int i = 1; i <= count; ++i) {
            said << QStringLiteral("第%1条").arg(i);
            say(Peer, said.constLast());
        }
        const QString read = QStringLiteral("getHistoryMessageList");
        if (sayingOn) {
            // Held before the link returns, so that the catch-up read cannot slip through. The
            // requests are cleared because opening the chat already asked for this history, and
            // the wait below would otherwise be met by that earlier read.
            m_service->hold(read);
            m_service->clearRequests();
        }
        m_service->refuseConnections(false);
        if (sayingOn) {
            // The read has arrived but is not answered, so the next message comes in live ahead of
            // those that were missed.
            QTRY_VERIFY_WITH_TIMEOUT(m_service->operations().contains(read), 10000);
            said << QStringLiteral("还在吗");
            say(Peer, said.constLast());
            // Two rows: the first message and the live one, with a whole page still missing
            // between them. Once the read is released, the missed ones must go into that gap and
            // not after the live message.
            QTRY_COMPARE(messageRowsOf(chat->history()), 2);
            m_service->release(read);
        }
        QTRY_COMPARE_WITH_TIMEOUT(messageRowsOf(chat->history()), said.size(), 10000);
        QStringList shown;
        // messages() runs from newest to oldest, so prepending turns it into the order of said.
        // Comparing whole lists catches a message that is lost, doubled or misplaced.
        for (const ChatMessage& message : chat->history()->messages())
            shown.prepend(message.textElem->text);
        // Every one, once, in the order they were said.
        QCOMPARE(shown, said);
        // Read where they are shown: nothing is left unread.
        QTRY_COMPARE(runTask(sdk().getTotalUnreadMessageCount()).data, 0);
    }

    void aLateConfirmationClearsTheFailedMark()
    {
        // The send is given up after 1000 ms and marked failed, while the service takes the
        // message at 2500 ms. The mark has to go about a second and a half later, without a second
        // send.
        CustomTIMUIKitChat* chat = openChatPage(m_window.get())->chatView();
        QTRY_VERIFY(!chat->history()->isLoading());
        // The service takes the message after the client has given up waiting.
        m_service->delay(QStringLiteral("sendMessage"), 2500);
        QVERIFY(!runTask(chat->sendText(QStringLiteral("慢一点"))));
        // Rows run from top to bottom and messages() from newest to oldest, so the last row and
        // the first message are the same one.
        CustomTIMUIKitHistoryMessageListItem* row = chat->history()->rows().last();
        QCOMPARE(row->message().status, MessageStatus::Failed);
        QVERIFY(row->findChild<QToolButton*>(QStringLiteral("sendFailed")));
        QTRY_COMPARE_WITH_TIMEOUT(chat->history()->messages().first().status, MessageStatus::Sent, 5000);
        // The confirmation has to change the existing entry; a second entry for the same message
        // would make this 2.
        QCOMPARE(messageRowsOf(chat->history()), 1);
        QVERIFY(!chat->history()->messages().first().msgID.isEmpty());
        // The row is looked up again instead of through the pointer above, so the check does not
        // need the old row widget to be still alive.
        QTRY_VERIFY(!chat->history()->rows().last()->findChild<QToolButton*>(QStringLiteral("sendFailed")));
        // Read again, it is the one message, sent.
        m_service->clearFaults();
        // Switching to another conversation and back makes the chat read the peer's history again.
        // The single row then has to cover both the service's copy and the one kept from the
        // failed send.
        chat->setConversation(withUser(QStringLiteral("third"), QStringLiteral("第三人")));
        chat->setConversation(withPeer());
        QTRY_VERIFY(!chat->history()->isLoading());
        QTRY_COMPARE(messageRowsOf(chat->history()), 1);
        QCOMPARE(chat->history()->messages().first().status, MessageStatus::Sent);
    }

    void aFailedMessageStaysWhileTheServiceCannotBeRead()
    {
        CustomTIMUIKitChat* chat = openOnOneMessageThenCutTheLink();
        QVERIFY(chat);
        // The task gives false when the message could not be sent.
        QVERIFY(!runTask(chat->sendText(QStringLiteral("断网了"))));

        // Away and back while the service is still out of reach: its history
        // cannot be read, the message written here is still shown as failed.
        chat->setConversation(withUser(QStringLiteral("third"), QStringLiteral("第三人")));
        QTRY_VERIFY(!chat->history()->isLoading());
        // The failed message belongs to the peer's chat and must not turn up in this one.
        QCOMPARE(messageRowsOf(chat->history()), 0);
        chat->setConversation(withPeer());
        QTRY_VERIFY_WITH_TIMEOUT(!chat->history()->isLoading(), 5000);
        // One row, not two: the peer's earlier message lives in the service's history, which
        // cannot be read now, while the failed one is kept on the client's side.
        QCOMPARE(messageRowsOf(chat->history()), 1);
        QCOMPARE(chat->history()->messages().first().textElem->text, QStringLiteral("断网了"));
        QCOMPARE(chat->history()->messages().first().status, MessageStatus::Failed);
        QVERIFY(chat->history()->rows().last()->findChild<QToolButton*>(QStringLiteral("sendFailed")));

        // Back on line: the history comes with it, and the failed message stays once.
        m_service->refuseConnections(false);
        // Nothing here asks for the history again; the open chat has to read it by itself once the
        // client is connected.
        QTRY_COMPARE_WITH_TIMEOUT(messageRowsOf(chat->history()), 2, 10000);
        QStringList shown;
        for (const ChatMessage& message : chat->history()->messages()) {
            shown << message.textElem->text;
            // Compares two booleans, so it fails both when the unsent message has lost its mark
            // and when the peer's message is marked as failed.
            QCOMPARE(message.status == MessageStatus::Failed, message.textElem->text == QStringLiteral("断网了"));
        }
        // Sorted because the order of the two is not the point here. The expected list is written
        // in sorted order as well: 断 (U+65AD) comes before 早 (U+65E9).
        shown.sort();
        QCOMPARE(shown, QStringList({ QStringLiteral("断网了"), QStringLiteral("早") }));
        // And it can still be scrolled for what is older.
        chat->history()->loadOlder();
        QTRY_VERIFY(!chat->history()->isLoading());
        QCOMPARE(messageRowsOf(chat->history()), 2);
    }

    void aHistoryThatCannotBeReadSaysSo()
    {
        // A scheduler that drops its callbacks: a toast's timer never fires, so it is still there
        // to be compared below.
        OverlayTimer::setSchedulerForTest([](QObject*, int, std::function<void()>) {});
        CustomTIMUIKitChat* chat = openOnOneMessageThenCutTheLink();
        QVERIFY(chat);
        // Losing the link shows no toast by itself, so the one expected below comes from the
        // history that could not be read.
        QVERIFY(toasts().isEmpty());
        chat->setConversation(withUser(QStringLiteral("third"), QStringLiteral("第三人")));
        QTRY_VERIFY(!chat->history()->isLoading());
        QCOMPARE(messageRowsOf(chat->history()), 0);
        QTRY_COMPARE(toasts(), QStringList(ResponseEnvelope::NoReplyMessage));
        // Not only in the toast, which goes: the pane says so until the history has been read.
        auto* notRead = chat->history()->findChild<QLabel*>(QStringLiteral("historyNotRead"));
        QVERIFY(notRead);
        QVERIFY(notRead->isVisible());
        QCOMPARE(notRead->text(), ResponseEnvelope::NoReplyMessage);
        m_service->refuseConnections(false);
        QTRY_VERIFY_WITH_TIMEOUT(!notRead->isVisible(), 10000);
        // The peer's history, read with the link back, must show its message without bringing the
        // notice up again.
        chat->setConversation(withPeer());
        QTRY_COMPARE(messageRowsOf(chat->history()), 1);
        QVERIFY(!notRead->isVisible());
    }

    void aTitleTheServiceCouldNotGiveComesOnceItIsBack()
    {
        say(Peer, QStringLiteral("在吗"));
        m_service->refuseConnections(true);
        m_service->dropAll();
        QTRY_COMPARE(m_service->sessionCount(), 0);
        // Opened by a record without a name (as from a link), while the service is away.
        ChatConversation bare = withPeer();
        bare.showName.clear();
        ChatPage* page = openChatPage(m_window.get(), bare);
        QTRY_VERIFY_WITH_TIMEOUT(!page->chatView()->history()->isLoading(), 5000);
        // Without a name and without an answer the title stays empty, even after the history read
        // has ended.
        QCOMPARE(page->title(), QString());
        m_service->refuseConnections(false);
        QTRY_COMPARE_WITH_TIMEOUT(page->title(), QStringLiteral("对方"), 10000);
    }

    // A draft left while the service is out of reach is not lost: its row
    // shows it, the conversation opens on it again, and the service has it
    // once the client is back on line.
    void aDraftLeftWhileTheServiceIsAwayIsKept()
    {
        // The conversations as the running client keeps them.
        ChatServiceLocator::instance().registerSingleton(std::make_shared<ChatConversationController>());
        CustomTIMUIKitChat* chat = openOnOneMessageThenCutTheLink();
        QVERIFY(chat);
        const QString peer = withPeer().conversationID;
        const QString words = QStringLiteral("离线草稿");
        // Reads the model's row, not the service. A missing row and a row without a draft both
        // give nullopt, so comparing with the words demands that both exist.
        auto rowDraft = [peer] {
            const std::optional<ChatConversation> row = ChatConversationModel::instance().conversation(peer);
            return row ? row->draftText : std::nullopt;
        };
        // The words are typed on the first visit only. The second goes away and back without
        // typing, to show that a restored draft is kept again when the chat is left.
        for (int visit = 0; visit < 2; ++visit) {
            if (visit == 0)
                chat->input()->setPlainText(words);
            chat->setConversation(withUser(QStringLiteral("third"), QStringLiteral("第三人")));
            QTRY_COMPARE(rowDraft(), std::optional<QString>(words));
            chat->setConversation(withPeer());
            // Checked without waiting: the draft has to be in the input as soon as the
            // conversation is set, since the service could not supply it.
            QCOMPARE(chat->input()->toPlainText(), words);
        }
        // Shows that the service is still out of reach, so the draft seen above was kept on the
        // client's side.
        QVERIFY(!runTask(sdk().getConversation(peer)).ok());

        // Back on line: the service has it, as the user left it.
        m_service->refuseConnections(false);
        // QTRY evaluates its expression again on each try, so the service is asked anew until it
        // has the draft.
        QTRY_COMPARE_WITH_TIMEOUT(
            runTask(sdk().getConversation(peer)).data.draftText, std::optional<QString>(words), 10000);
        QCOMPARE(rowDraft(), std::optional<QString>(words));
    }

    void aDraftComesBackWhenTheChatsAreOpenedAgain()
    {
        say(Peer, QStringLiteral("在吗"));
        auto controller = std::make_shared<ChatConversationController>();
        ChatServiceLocator::instance().registerSingleton(controller);
        QVERIFY(runTask(controller->refresh()));
        const QString words = QStringLiteral("还没写完");
        {
            // The page lives in its own scope: its destruction at the closing brace is what leaves
            // the chat, with the words still in its input.
            ConversationListPage page(m_window.get());
            page.resize(1000, 600);
            page.show();
            QTRY_COMPARE(page.list()->rows().size(), 1);
            Q_EMIT page.list()->rows().constFirst()->tapped();
            QVERIFY(page.chatPage() && page.chatPage()->chatView());
            page.chatPage()->chatView()->input()->setPlainText(words);
        }
        // Another page, then the chats again, once the service has the draft:
        // the conversation opens on it.
        const QString id = QStringLiteral("c2c_") + Peer;
        QTRY_COMPARE(runTask(sdk().getConversation(id)).data.draftText, std::optional<QString>(words));
        // The service having the draft is not enough; the model must also have noted it as saved,
        // so that the second page does not open on a copy still waiting to be sent.
        QTRY_VERIFY(!ChatConversationModel::instance().hasUnsavedDraft(id));
        ConversationListPage again(m_window.get());
        again.resize(1000, 600);
        again.show();
        // No row is tapped this time: the new page has to open on the conversation that was open
        // before.
        QVERIFY(again.chatPage() && again.chatPage()->chatView());
        QCOMPARE(again.chatPage()->chatView()->input()->toPlainText(), words);
    }

    void aDraftLeftOpenThroughASignOutStaysWithItsAccount()
    {
        say(Peer, QStringLiteral("在吗"));
        ChatServiceLocator::instance().registerSingleton(std::make_shared<ChatConversationController>());
        ChatPage* page = openChatPage(m_window.get());
        page->chatView()->input()->setPlainText(QStringLiteral("我的草稿"));
        // Signed out with the chat still open; the chat closes as the sign-in page replaces it.
        runTask(Logout::call());
        // The order matters: the chat closes after the sign-out, when its unsent words no longer
        // have a signed-in account to be saved for. They must not stay in the model as an unsaved
        // draft.
        delete page;
        const QString id = withPeer().conversationID;
        QVERIFY(!ChatConversationModel::instance().hasUnsavedDraft(id));

        // The next account reads its conversations: no draft of the last one is given to it.
        addUser(*m_service, Other, QStringLiteral("另一位"));
        QVERIFY(runTask(sdk().login(Other, m_service->signatureFor(Other))).ok());
        m_service->clearRequests();
        // Called directly, so the moment when conversations have been synced comes at a known
        // point. With the requests cleared just before, a draft sent from here would be seen in
        // operations().
        ChatConversationModel::instance().onSyncServerFinish();
        QCoreApplication::processEvents();
        QVERIFY(!m_service->operations().contains(QStringLiteral("setConversationDraft")));
        QCOMPARE(
            ChatConversationModel::instance().conversation(id).value_or(ChatConversation()).draftText, std::nullopt);
    }

    void aDraftLeftOpenAtSignOutIsThereWhenTheAccountComesBack_data()
    {
        QTest::addColumn<bool>("serviceAway");
        QTest::newRow("the service takes it") << false;
        QTest::newRow("the service is away at sign-out") << true;
    }
    void aDraftLeftOpenAtSignOutIsThereWhenTheAccountComesBack()
    {
        QFETCH(bool, serviceAway);
        say(Peer, QStringLiteral("在吗"));
        auto controller = std::make_shared<ChatConversationController>();
        ChatServiceLocator::instance().registerSingleton(controller);
        QVERIFY(runTask(controller->refresh()));
        const QString id = withPeer().conversationID;
        const QString words = QStringLiteral("签退前没写完");
        ChatPage* page = openChatPage(m_window.get());
        // Lets the history read finish first, so none is pending when the link is cut or the
        // account signs out.
        QTRY_VERIFY(!page->chatView()->history()->isLoading());
        page->chatView()->input()->setPlainText(words);
        if (serviceAway) {
            m_service->refuseConnections(true);
            m_service->dropAll();
            QTRY_COMPARE(m_service->sessionCount(), 0);
        }
        // From here operations() holds only what the sign-out and the closing chat ask for, which
        // the check of their order needs.
        m_service->clearRequests();
        // Signed out without leaving the chat; it closes as the sign-in page replaces it.
        runTask(Logout::call());
        delete page;
        if (!serviceAway) {
            // The draft has to reach the service before the logout, while the session is still
            // this account's. With the service away there is nothing to check here, and the draft
            // has to come with the next sign-in.
            const QStringList asked = m_service->operations();
            QVERIFY(asked.contains(QStringLiteral("setConversationDraft")));
            QVERIFY(asked.indexOf(QStringLiteral("setConversationDraft")) < asked.indexOf(QStringLiteral("logout")));
        }

        // The same account again: the service has the draft, its row shows it, the chat opens on it.
        m_service->refuseConnections(false);
        QVERIFY(runTask(sdk().login(Me, m_service->signatureFor(Me))).ok());
        QTRY_COMPARE_WITH_TIMEOUT(
            runTask(sdk().getConversation(id)).data.draftText, std::optional<QString>(words), 5000);
        QVERIFY(runTask(controller->refresh()));
        QTRY_COMPARE(ChatConversationModel::instance().conversation(id).value_or(ChatConversation()).draftText,
            std::optional<QString>(words));
        ConversationListPage again(m_window.get());
        again.resize(1000, 600);
        again.show();
        QTRY_COMPARE(again.list()->rows().size(), 1);
        Q_EMIT again.list()->rows().constFirst()->tapped();
        QVERIFY(again.chatPage() && again.chatPage()->chatView());
        QCOMPARE(again.chatPage()->chatView()->input()->toPlainText(), words);
    }

    // Put offline by the service (the account signed in elsewhere), the chat
    // answers that nobody is signed in: the draft left open is still the
    // leaving account's, and is there when it signs in again.
    void aDraftLeftOpenWhenSignedInElsewhereComesBackWithItsAccount()
    {
        // The chat account is derived from the app's user id, and GlobalData is set to the same
        // 42. The app then still knows whose account it is when the chat client no longer has one
        // signed in.
        const qint64 userId = 42;
        const QString account = InitTxim::chatUserId(userId);
        addUser(*m_service, account, QStringLiteral("四十二"));
        QVERIFY(runTask(sdk().login(account, m_service->signatureFor(account))).ok());
        GlobalData::userId = userId;
        ChatSendOptions options;
        // say() sends to Me, but this test is signed in as another account, so the message is
        // addressed by hand.
        options.receiver = account;
        QVERIFY(m_service->sendAs(Peer, text(QStringLiteral("在吗")), options).ok());
        auto controller = std::make_shared<ChatConversationController>();
        ChatServiceLocator::instance().registerSingleton(controller);
        QVERIFY(runTask(controller->refresh()));
        const QString id = withPeer().conversationID;
        const QString words = QStringLiteral("被挤下线前没写完");
        ChatPage* page = openChatPage(m_window.get());
        QTRY_VERIFY(!page->chatView()->history()->isLoading());
        page->chatView()->input()->setPlainText(words);

        // The same account signs in on another device.
        NetworkChatOptions elsewhereOptions;
        elsewhereOptions.caCertificates = QSslCertificate::fromData(m_service->certificatePem(), QSsl::Pem);
        // A second client beside the one in the manager, standing for the other device. The pages
        // do not use it.
        auto elsewhere = std::make_unique<NetworkChatSdk>(m_service->url(), elsewhereOptions);
        QVERIFY(runTask(elsewhere->initSdk(AppId, nullptr)).ok());
        QVERIFY(runTask(elsewhere->login(account, m_service->signatureFor(account))).ok());
        // Waits until the first client knows it was put offline, so that Logout runs in the state
        // under test and not in an ordinary session.
        QTRY_COMPARE(runTask(sdk().getLoginUser()).code, ChatCode::NotSignedIn);
        runTask(Logout::call());
        delete page;
        // The other device leaves first, so that signing in here again does not compete with it.
        QVERIFY(runTask(elsewhere->logout()).ok());
        elsewhere.reset();

        // The account back here: the draft is its conversation's again.
        QVERIFY(runTask(sdk().login(account, m_service->signatureFor(account))).ok());
        QTRY_COMPARE_WITH_TIMEOUT(
            runTask(sdk().getConversation(id)).data.draftText, std::optional<QString>(words), 5000);
        QVERIFY(runTask(controller->refresh()));
        QTRY_COMPARE(ChatConversationModel::instance().conversation(id).value_or(ChatConversation()).draftText,
            std::optional<QString>(words));
        // cleanup() does not touch GlobalData, so the id is put back here.
        GlobalData::userId = 0;
    }

    void aMessageOnItsWayAtSignOutReachesThePeerFirst()
    {
        CustomTIMUIKitChat* chat = openChatPage(m_window.get())->chatView();
        QTRY_VERIFY(!chat->history()->isLoading());
        // A slow link: the service takes the message 600 ms after it went out.
        m_service->delay(QStringLiteral("sendMessage"), 600);
        // Started but not waited for: the task is kept, so its result can be read after the
        // sign-out.
        auto sending = chat->sendText(QStringLiteral("签退前发的"));
        // Makes sure the request is at the service before signing out. The delay of 600 ms is
        // under the client's 1000 ms, so the send can still succeed, and must not be cut off by
        // the logout.
        QTRY_VERIFY(m_service->operations().contains(QStringLiteral("sendMessage")));
        runTask(Logout::call());
        QVERIFY(runTask(std::move(sending)));

        // The service has it, sent, when the account comes back.
        QVERIFY(runTask(sdk().login(Me, m_service->signatureFor(Me))).ok());
        ChatHistoryQuery query;
        query.userID = Peer;
        query.count = 20;
        // Read from the service in the new session and not from the chat, so it shows what the
        // service really took. Nothing else was said, hence exactly one message.
        const auto mine = runTask(sdk().getHistoryMessageList(query));
        QVERIFY(mine.ok());
        QCOMPARE(mine.data.size(), 1);
        QCOMPARE(mine.data.first().textElem->text, QStringLiteral("签退前发的"));
        QCOMPARE(mine.data.first().status, MessageStatus::Sent);
        QVERIFY(!mine.data.first().msgID.isEmpty());
    }

    void aFailedMessageIsThereAfterSigningOutAndInAgain()
    {
        auto controller = std::make_shared<ChatConversationController>();
        ChatServiceLocator::instance().registerSingleton(controller);
        CustomTIMUIKitChat* chat = openOnOneMessageThenCutTheLink();
        QVERIFY(chat);
        QVERIFY(!runTask(chat->sendText(QStringLiteral("签退也不丢"))));
        runTask(Logout::call());
        // The helper gives back only the chat view, so the page is closed through its parent. This
        // comes after the sign-out, as when the sign-in page replaces it.
        delete chat->parentWidget();

        m_service->refuseConnections(false);
        QVERIFY(runTask(sdk().login(Me, m_service->signatureFor(Me))).ok());
        QVERIFY(runTask(controller->refresh()));
        const QString id = withPeer().conversationID;
        // The service's last message is the peer's; the failed one never got there. The row has to
        // put it back from what was kept on the client's side, as it is the newer of the two.
        const std::optional<ChatMessage> last
            = ChatConversationModel::instance().conversation(id).value_or(ChatConversation()).lastMessage;
        QVERIFY(last);
        QCOMPARE(last->status, MessageStatus::Failed);
        QCOMPARE(last->textElem->text, QStringLiteral("签退也不丢"));
        CustomTIMUIKitChat* again = openChatPage(m_window.get())->chatView();
        QTRY_VERIFY(!again->history()->isLoading());
        // Two rows: the peer's message from the service and the failed one kept for this account.
        QTRY_COMPARE(messageRowsOf(again->history()), 2);
        QCOMPARE(again->history()->messages().first().textElem->text, QStringLiteral("签退也不丢"));
        QCOMPARE(again->history()->messages().first().status, MessageStatus::Failed);
        QVERIFY(again->history()->rows().last()->findChild<QToolButton*>(QStringLiteral("sendFailed")));
    }

    void aFailedMessageShowsInItsRowRatherThanTheDraftItWas()
    {
        say(Peer, QStringLiteral("在吗"));
        auto controller = std::make_shared<ChatConversationController>();
        ChatServiceLocator::instance().registerSingleton(controller);
        QVERIFY(runTask(controller->refresh()));
        const QString id = withPeer().conversationID;
        // Gives an empty conversation when there is no row, so fields can be read without a check.
        // The waits below ask for a value that is set, which an empty conversation cannot meet.
        auto row = [id] { return ChatConversationModel::instance().conversation(id).value_or(ChatConversation()); };
        const QString words = QStringLiteral("先存成草稿");
        CustomTIMUIKitChat* chat = openChatPage(m_window.get())->chatView();
        QTRY_VERIFY(!chat->history()->isLoading());
        chat->input()->setPlainText(words);
        // Leaving the chat is what turns the typed words into a draft, so the test goes away and
        // back before the link is cut.
        chat->setConversation(withUser(QStringLiteral("third"), QStringLiteral("第三人")));
        chat->setConversation(withPeer());
        QTRY_COMPARE(row().draftText, std::optional<QString>(words));
        QCOMPARE(chat->input()->toPlainText(), words);

        m_service->refuseConnections(true);
        m_service->dropAll();
        QTRY_COMPARE(m_service->sessionCount(), 0);
        // Sends what is in the input, unlike sendText in the other tests, because the draft and
        // the message have to be the same words.
        chat->sendInput();
        QTRY_VERIFY_WITH_TIMEOUT(row().lastMessage && row().lastMessage->status == MessageStatus::Failed, 5000);
        QCOMPARE(row().lastMessage->textElem->text, words);
        // The draft has to be gone once it was sent, even though the sending failed; otherwise the
        // row would go on showing it instead of the failed message.
        QCOMPARE(row().draftText, std::nullopt);
    }

    void aFailedSendLeavesTheConversationRead()
    {
        say(Peer, QStringLiteral("在吗"));
        auto controller = std::make_shared<ChatConversationController>();
        ChatServiceLocator::instance().registerSingleton(controller);
        QVERIFY(runTask(controller->refresh()));
        const QString id = QStringLiteral("c2c_") + Peer;
        // Starts from 1 unread, so that the 0 after opening the chat is a real change and not just
        // the default of an empty conversation.
        QTRY_COMPARE(ChatConversationModel::instance().conversation(id).value_or(ChatConversation()).unreadCount, 1);
        CustomTIMUIKitChat* chat = openChatPage(m_window.get())->chatView();
        QTRY_COMPARE(messageRowsOf(chat->history()), 1);
        QTRY_COMPARE(ChatConversationModel::instance().conversation(id).value_or(ChatConversation()).unreadCount, 0);
        m_service->refuseConnections(true);
        m_service->dropAll();
        QTRY_COMPARE(m_service->sessionCount(), 0);
        QVERIFY(!runTask(chat->sendText(QStringLiteral("没发出去"))));
        // The conversation's row shows the failed message, and what was read stays read.
        QTRY_VERIFY(ChatConversationModel::instance().conversation(id).value_or(ChatConversation()).lastMessage
            && ChatConversationModel::instance().conversation(id)->lastMessage->status == MessageStatus::Failed);
        // The failed message is a new last message in the row, but it must not count as unread or
        // bring back the old count of 1.
        QCOMPARE(ChatConversationModel::instance().conversation(id)->unreadCount, 0);
    }

    void aFailedListReadKeepsTheRowsAndSaysSoOnce_data()
    {
        QTest::addColumn<bool>("linkDrops");
        QTest::newRow("no answer in time") << false;
        QTest::newRow("link lost while asking") << true;
    }
    void aFailedListReadKeepsTheRowsAndSaysSoOnce()
    {
        QFETCH(bool, linkDrops);
        // Toasts stay until counted.
        OverlayTimer::setSchedulerForTest([](QObject*, int, std::function<void()>) {});
        say(Peer, QStringLiteral("在吗"));
        auto controller = std::make_shared<ChatConversationController>();
        ChatServiceLocator::instance().registerSingleton(controller);
        QVERIFY(runTask(controller->refresh()));
        ConversationListPage page(m_window.get());
        page.resize(1000, 600);
        page.show();
        QTRY_COMPARE(page.list()->rows().size(), 1);

        // Set only after the row is shown, so the failing reads have something to lose. The
        // request arrives but gets no answer: it ends by the 1000 ms timeout or, in the second
        // row, by the dropped link.
        m_service->silence(QStringLiteral("getConversationList"));
        for (int attempt = 0; attempt < 2; ++attempt) {
            auto read = controller->refresh();
            if (linkDrops) {
                QTRY_VERIFY(m_service->operations().contains(QStringLiteral("getConversationList")));
                // Cleared in each round, so that the second waits for its own request and does not
                // drop the link before it was made. Connections are not refused, so the client can
                // come back in between.
                m_service->clearRequests();
                m_service->dropAll();
            }
            QVERIFY(!runTask(std::move(read)));
        }
        // Two reads failed, yet exactly one toast is expected, as the list has one entry.
        QTRY_COMPARE(toasts(), QStringList(ResponseEnvelope::NoReplyMessage));
        // Runs what is still queued, so that a late change to the list would be seen by the checks
        // below.
        QCoreApplication::processEvents();
        QCOMPARE(page.list()->rows().size(), 1);
        QVERIFY(!labelTextsOf(page.list()).contains(QStringLiteral("暂无会话")));
    }

    void aFriendOrGroupListNotReadIsNoEmptyList_data()
    {
        QTest::addColumn<bool>("groups");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("none");
        // Each row pairs the request a page makes with the text it shows for an empty list.
        QTest::newRow("contacts") << false << "getFriendList"
                                  << "无联系人";
        QTest::newRow("group chats") << true << "getJoinedGroupList"
                                     << "暂无群聊";
    }
    void aFriendOrGroupListNotReadIsNoEmptyList()
    {
        QFETCH(bool, groups);
        QFETCH(QString, operation);
        QFETCH(QString, none);
        OverlayTimer::setSchedulerForTest([](QObject*, int, std::function<void()>) {});
        // Only the next request fails, so the second page's read gets through without clearing
        // anything.
        m_service->failNext(operation, 1, 6012, QStringLiteral("timeout"));
        QWidget* unread = openFriendsOrGroups(groups);
        QTRY_COMPARE(toasts(), QStringList(ResponseEnvelope::NoReplyMessage));
        QCoreApplication::processEvents();
        QVERIFY(!labelTextsOf(unread).contains(none));
        delete unread;
        // The service answers, with none: now it says so.
        QWidget* read = openFriendsOrGroups(groups);
        QTRY_VERIFY(labelTextsOf(read).contains(none));
    }

    void theNextAccountSeesNoFriendOrGroupOfTheLast()
    {
        // Befriending acts as me on the service: this client steps out meanwhile.
        QVERIFY(runTask(sdk().logout()).ok());
        // Friend and group are made on the service before the next sign-in, so the client finds
        // them when it reads its lists.
        addUser(*m_service, QStringLiteral("zhang"), QStringLiteral("张先生"));
        QVERIFY(m_service->befriend(QStringLiteral("zhang"), Me).ok());
        ChatGroupInfo group;
        group.groupID = QStringLiteral("@KWDX#123");
        group.groupType = GroupType::Work;
        group.groupName = QStringLiteral("订单 123");
        QVERIFY(m_service->engine().createGroup(group, { Me }).ok());
        QVERIFY(runTask(sdk().login(Me, m_service->signatureFor(Me))).ok());
        // Both lists are shown once for this account, so that there is something that could be
        // carried over. Without that, the checks after the sign-out would prove nothing.
        QWidget* contacts = openFriendsOrGroups(false);
        QTRY_VERIFY(contacts->findChild<CustomListRow*>(QStringLiteral("friend_zhang")));
        QWidget* groups = openFriendsOrGroups(true);
        QTRY_VERIFY(groups->findChild<CustomListRow*>(QStringLiteral("group_@KWDX#123")));
        delete contacts;
        delete groups;

        runTask(Logout::call());
        // The next account's lists cannot be read: nothing of the last account's
        // shows in their place.
        OverlayTimer::setSchedulerForTest([](QObject*, int, std::function<void()>) {});
        addUser(*m_service, Other, QStringLiteral("另一位"));
        QVERIFY(runTask(sdk().login(Other, m_service->signatureFor(Other))).ok());
        m_service->clearRequests();
        // With both reads failing, the only friends or groups the pages could show are ones
        // remembered from the account before.
        m_service->failNext(QStringLiteral("getFriendList"), 1, 6012, QStringLiteral("timeout"));
        m_service->failNext(QStringLiteral("getJoinedGroupList"), 1, 6012, QStringLiteral("timeout"));
        for (const bool ofGroups : { false, true }) {
            QWidget* page = openFriendsOrGroups(ofGroups);
            const QString operation = ofGroups ? QStringLiteral("getJoinedGroupList") : QStringLiteral("getFriendList");
            // The first round looks as soon as the page is up, then waits for the request and the
            // toast; the second looks again after that. A stale row may show in only one of the
            // two states.
            for (int look = 0; look < 2; ++look) {
                QCoreApplication::processEvents();
                QVERIFY(!page->findChild<CustomListRow*>(QStringLiteral("friend_zhang")));
                QVERIFY(!page->findChild<CustomListRow*>(QStringLiteral("group_@KWDX#123")));
                QVERIFY(!labelTextsOf(page).contains(QStringLiteral("张先生")));
                // Again once the read has failed.
                QTRY_VERIFY(m_service->operations().contains(operation));
                QTRY_COMPARE(toasts(), QStringList(ResponseEnvelope::NoReplyMessage));
            }
            delete page;
        }
    }

    void noWordFromTheServiceIsNoEmptyList()
    {
        OverlayTimer::setSchedulerForTest([](QObject*, int, std::function<void()>) {});
        // The page opens before any list was read, and the read fails.
        m_service->silence(QStringLiteral("getConversationList"));
        // The service is silent before the page is made, so the list has no earlier rows to fall
        // back on, unlike in the test of the failed list read.
        ConversationListPage page(m_window.get());
        page.resize(1000, 600);
        page.show();
        QTRY_COMPARE(toasts(), QStringList(ResponseEnvelope::NoReplyMessage));
        QVERIFY(!labelTextsOf(page.list()).contains(QStringLiteral("暂无会话")));
        // Not only in the toast, which goes: the list says so where its rows would be.
        QTRY_VERIFY(labelTextsOf(page.list()).contains(ResponseEnvelope::NoReplyMessage));
        // The service answers, with no conversation: now it says so.
        m_service->clearFaults();
        // This test registers no controller, so one must be in the locator by the time the page is
        // open.
        auto controller = ChatServiceLocator::instance().get<ChatConversationController>();
        QVERIFY(controller);
        QVERIFY(runTask(controller->refresh()));
        QTRY_VERIFY(labelTextsOf(page.list()).contains(QStringLiteral("暂无会话")));
        // The two texts exclude each other: the notice stands while the list is unread, the
        // empty-list text only once an answer without conversations has come.
        QVERIFY(!labelTextsOf(page.list()).contains(ResponseEnvelope::NoReplyMessage));
    }
};

// The class is declared with Q_OBJECT in a source file, so the moc output is included after it;
// without it the class has no meta-object and Qt Test cannot find its slots.
KOLVANE_TEST_CLASS(TestChatLink)
#include "test_chat_link.moc"
