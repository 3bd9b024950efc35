/*
 * Drives a chat page in a shown window and checks what a user would see, along with the operations
 * the client recorded and what the service holds. Messages enter either on the service side as
 * another user or through the chat's own input, reach the history list through the in-process
 * client, and show up as rows. Much of that arrives through the event loop, so results are awaited
 * with the QTRY macros before they are compared. The service, client and window are fresh for each
 * test function and data row, and go away in a fixed order. Palette and style sheet belong to the
 * whole application, so tests that set them directly put them back with scope guards. Rows, text
 * bubbles and the address helpers are also tested alone, without a page.
 */
#include "AppLook.h"
#include "ChatFixture.h"
#include "ChatRows.h"
#include "ChatServiceDouble.h"
#include "ScreenColours.h"
#include "SuiteMain.h"
#include "TestTasks.h"
#include "chat/elements/CustomMessageElem.h"
#include "chat/elements/CustomTIMUIKitTextElem.h"
#include "chat/screens/CustomMessageToolTip.h"
#include "chat/screens/CustomTIMUIKitChat.h"
#include "chat/screens/CustomTIMUIKitHistoryMessageList.h"
#include "chat/startup/InitStep.h"
#include "demo/ChatDemo.h"
#include "main/MyApp.h"
#include "pages/chat/ChatPage.h"
#include "platform/chat/ChatClientManager.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/InProcessChatSdk.h"
#include "platform/chat/kit/ChatConversationModel.h"
#include "platform/chat/kit/ChatKitCore.h"
#include "platform/chat/kit/ChatMessageMenu.h"
#include "platform/chat/kit/ChatThemeModel.h"
#include "platform/chat/kit/ChatTimeDividers.h"
#include "router/Router.h"
#include "widgets/overlay/ModalBarrier.h"

#include "widgets/overlay/Toast.h"
#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QEnterEvent>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace kolvane::chat;
using namespace chatfixture;

namespace {
// The id doubles as the message's text, and the timestamp is in seconds, the unit in which the
// divider gap is counted.
ChatMessage at(qint64 timestamp, const QString& id)
{
    ChatMessage m = text(id);
    m.msgID = id;
    m.timestamp = timestamp;
    return m;
}

// Messages the list shows (rows exist only near the view).
int messageRows(CustomTIMUIKitHistoryMessageList* list)
{
    // Only time dividers are left out of the count. An unread divider still counts, so a chat with
    // three messages and an unread divider gives 4.
    int n = 0;
    for (const ChatMessage& entry : list->entries())
        n += entry.elemType != ElemType::TimeDivider ? 1 : 0;
    return n;
}
} // namespace

// The chat view inside the chat page, over the in-process client of the chat
// double's engine (so that single operations can be made to fail).
class TestChatView : public QObject {
    Q_OBJECT
    std::unique_ptr<ChatServiceDouble> m_service;
    // Borrowed from the sign-in in init(), never deleted here. cleanup() clears it before the
    // client manager is reset, so it must not be used after that point.
    InProcessChatSdk* m_sdk = nullptr;
    // Parent of the pages the tests open in it, so resetting it destroys them together with their
    // rows, dialogs and toasts.
    std::unique_ptr<QWidget> m_window;

    // A failed QVERIFY in here returns from this helper only. The calling test is marked as failed
    // but runs on, so a later check in it may fail as a consequence.
    void say(const QString& from, const QString& to, const ChatMessage& message)
    {
        ChatSendOptions options;
        options.receiver = to;
        QVERIFY(m_service->sendAs(from, message, options).ok());
    }

    // The page is placed in m_window, which keeps ownership; callers hold the returned pointer
    // only until cleanup().
    ChatPage* openChat() { return openChatPage(m_window.get()); }

    // The chat with the peer, whose last row is a text the client failed to send
    // (the client sends again from then on); nothing when it went otherwise.
    CustomTIMUIKitChat* chatWithAFailedSend()
    {
        // Trouble is reported with a null return because QVERIFY expands to a plain return and
        // can't be used in a function that returns a value. Callers must check the pointer.
        CustomTIMUIKitChat* chat = openChat()->chatView();
        // The first history load must be over before the send, so that the last row examined below
        // is the sent message and not one from a page still arriving.
        if (!QTest::qWaitFor([chat] { return !chat->history()->isLoading(); }))
            return nullptr;
        // The failure is tied to the operation's name, so the history and the other operations
        // keep working while the send goes wrong.
        ChatInjectedFailure failure;
        failure.code = 6013;
        failure.desc = QStringLiteral("失败");
        m_sdk->injectFailure(QStringLiteral("sendMessage"), failure);
        // The task has ended by the time runTask returns, which is why the injected failure can be
        // withdrawn on the next line without letting this send through.
        const bool sent = runTask(chat->sendText(QStringLiteral("再试一次")));
        m_sdk->clearFailures();
        // The order matters: last() must not be called on an empty list, so emptiness is tested
        // before the status.
        if (sent || chat->history()->rows().isEmpty()
            || chat->history()->rows().last()->message().status != MessageStatus::Failed)
            return nullptr;
        return chat;
    }

    // The customer-service desk's card, from the peer.
    void sayDeskCard()
    {
        // The content is JSON in the first field of the custom element. Its type "card" separates
        // it from the desk's "typing" notice, which gets no row.
        ChatMessage card;
        card.elemType = ElemType::Custom;
        card.customElem = ChatCustomElem {
            QStringLiteral(
                "{\"src\":\"customer_service\",\"type\":\"card\",\"title\":\"服务评价\",\"text\":\"已结束\"}"),
            {}, {}
        };
        say(Peer, Me, card);
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so no messages, calls or
    // widgets carry over from one to the next.
    void init()
    {
        // The service comes first because the users are registered in it and the client signs in
        // to it.
        m_service = std::make_unique<ChatServiceDouble>(Key, AppId);
        addUser(*m_service, Me, QStringLiteral("我"));
        addUser(*m_service, Peer);
        m_sdk = signInAsMe(*m_service);
        // A failure here keeps the test function from running, so the tests can use m_sdk without
        // checking it for null.
        QVERIFY(m_sdk);
        m_window = std::make_unique<QWidget>();
        // Tests rely on this size: positions clicked beside a dialog and the page width in the
        // contrast test are worked out from 1000 by 600.
        m_window->resize(1000, 600);
        m_window->show();
        router().resetForTest();
    }

    // Teardown goes from the user inwards: the window with its pages first, then the client, and
    // the service last, so that nothing outlives what it talks to.
    void cleanup()
    {
        // Taken while the window and the client are still alive, but judged only at the end. A
        // failing QVERIFY returns at once, and would otherwise skip the resets and leak state into
        // the next test.
        const bool workEnded = chatfixture::chatWorkEnded(m_window.get());
        router().resetForTest();
        m_window.reset();
        m_sdk = nullptr;
        ChatClientManager::resetForTest();
        m_service.reset();
        QVERIFY2(workEnded, "the chats shown were still waiting for their client");
    }

    // The list runs newest first, so a divider stands after the message it is shown above. Its id
    // is "time-divider-" followed by that message's timestamp, and the oldest message gets one in
    // each non-empty row.
    void timeDividers_data()
    {
        QTest::addColumn<QList<qint64>>("stamps"); // newest first
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("one") << QList<qint64> { 1000 } << QStringList { "a", "time-divider-1000" };
        // The gap must exceed 300 s. 1300 - 1000 = 300 adds nothing between a and b, while 1301 -
        // 1000 = 301 in the next row puts time-divider-1301 between them.
        QTest::newRow("gap of 300 s: none")
            << QList<qint64> { 1300, 1000 } << QStringList { "a", "b", "time-divider-1000" };
        QTest::newRow("gap of 301 s: one")
            << QList<qint64> { 1301, 1000 } << QStringList { "a", "time-divider-1301", "b", "time-divider-1000" };
        QTest::newRow("empty") << QList<qint64> {} << QStringList {};
    }
    void timeDividers()
    {
        QFETCH(QList<qint64>, stamps);
        QFETCH(QStringList, entries);
        QList<ChatMessage> list;
        // Ids follow the position: index 0, the newest, becomes "a", index 1 becomes "b".
        for (int i = 0; i < stamps.size(); ++i)
            list.append(at(stamps.at(i), QString(QChar(u'a' + i))));
        QStringList ids;
        for (const ChatMessage& m : ChatTimeDividers::insert(list))
            ids << m.msgID;
        QCOMPARE(ids, entries);
    }

    // 45 messages arrive as pages of 20, 20 and 5, so the count goes 20, 40, 45 over three
    // queries. The last page leaves hasMoreOlder() false, and the fourth call must not query
    // again.
    void theNewestPageFirstThenOlderOncePerScroll()
    {
        for (int i = 0; i < 45; ++i)
            say(Peer, Me, text(QStringLiteral("消息 %1").arg(i)));
        // Drops the operations recorded up to now, so the counts below start with the page being
        // opened.
        m_sdk->clearCalls();
        ChatPage* page = openChat();
        CustomTIMUIKitHistoryMessageList* list = page->chatView()->history();
        QTRY_COMPARE(messageRows(list), 20);
        QVERIFY(list->hasMoreOlder());
        QCOMPARE(m_sdk->operations().count(QStringLiteral("getHistoryMessageList")), 1);
        // The newest message is at the bottom.
        QCOMPARE(list->rows().last()->message().textElem->text, QStringLiteral("消息 44"));
        list->loadOlder();
        // Loading is flagged as soon as loadOlder() returns. That flag is what makes the second
        // call below a no-op, and the query count of 2 confirms it.
        QVERIFY(list->isLoading());
        list->loadOlder(); // while one load runs, nothing more
        QTRY_COMPARE(messageRows(list), 40);
        QCOMPARE(m_sdk->operations().count(QStringLiteral("getHistoryMessageList")), 2);
        list->loadOlder();
        QTRY_COMPARE(messageRows(list), 45);
        QVERIFY(!list->hasMoreOlder());
        list->loadOlder();
        // Gives a query started by mistake the chance to run before the count is read. A QTRY
        // macro would not help here, since it would pass at once on the unchanged value.
        QCoreApplication::processEvents();
        QCOMPARE(m_sdk->operations().count(QStringLiteral("getHistoryMessageList")), 3);
        // entries() runs from top to bottom, so the first one is the divider above the oldest
        // message.
        QCOMPARE(list->entries().first().elemType, ElemType::TimeDivider);
    }

    // 25 messages leave 5 beyond the first page. The failed attempt must keep the 20 rows and
    // leave hasMoreOlder() true, because a false there would block the retry that brings the count
    // to 25.
    void aFailedLoadIsTriedAgainOnTheNextScroll()
    {
        for (int i = 0; i < 25; ++i)
            say(Peer, Me, text(QStringLiteral("消息 %1").arg(i)));
        ChatPage* page = openChat();
        CustomTIMUIKitHistoryMessageList* list = page->chatView()->history();
        QTRY_COMPARE(messageRows(list), 20);
        ChatInjectedFailure failure;
        failure.code = 6012;
        failure.desc = QStringLiteral("超时");
        m_sdk->injectFailure(QStringLiteral("getHistoryMessageList"), failure);
        list->loadOlder();
        // The end of loading is awaited rather than a row count, as a failed load leaves the count
        // where it was.
        QTRY_VERIFY(!list->isLoading());
        QCOMPARE(messageRows(list), 20);
        QVERIFY(list->hasMoreOlder());
        m_sdk->clearFailures();
        list->loadOlder();
        QTRY_COMPARE(messageRows(list), 25);
    }

    // Follows one text from the key press to the peer's own client. The input empties at once, the
    // row appears next, and its status turns to Sent when the service has taken the message.
    void sendingReachesThePeerAndShowsAtTheBottom()
    {
        ChatPage* page = openChat();
        CustomTIMUIKitChat* chat = page->chatView();
        // Sending only after the first load keeps the row count of 1 below unambiguous.
        QTRY_VERIFY(!chat->history()->isLoading());
        chat->input()->setPlainText(QStringLiteral("你好"));
        QTest::keyClick(chat->input(), Qt::Key_Return);
        QVERIFY(chat->input()->toPlainText().isEmpty());
        QTRY_COMPARE(messageRows(chat->history()), 1);
        QTRY_COMPARE(chat->history()->rows().last()->message().status, MessageStatus::Sent);
        // Asked from the peer's side, so the conversation partner in the query is Me.
        ChatHistoryQuery query;
        query.userID = Me;
        query.count = 5;
        // The peer sees it.
        InProcessChatSdk peer(m_service->engine());
        // A second client on the same engine, signed in as the peer. It is a local, so it is gone
        // before cleanup() drops the service.
        QVERIFY(runTask(peer.initSdk(AppId, nullptr)).ok());
        QVERIFY(runTask(peer.login(Peer, m_service->signatureFor(Peer))).ok());
        const auto seen = runTask(peer.getHistoryMessageList(query));
        QVERIFY(seen.ok());
        QCOMPARE(seen.data.size(), 1);
        QCOMPARE(seen.data.first().textElem->text, QStringLiteral("你好"));
    }

    // The failed message itself is sent again through resendMessage and not as a new one. The row
    // changes from Failed to Sent and the count stays at 1.
    void aFailedSendIsResentOnce()
    {
        CustomTIMUIKitChat* chat = chatWithAFailedSend();
        QVERIFY(chat);
        // The mark is a child of the row, and finding it shows that the failure is visible to the
        // user before the resend.
        auto* failed = chat->history()->rows().last()->findChild<QWidget*>(QStringLiteral("sendFailed"));
        QVERIFY(failed);
        runTask(chat->resend(chat->history()->rows().last()->message()));
        QTRY_COMPARE(chat->history()->rows().last()->message().status, MessageStatus::Sent);
        QCOMPARE(m_sdk->operations().count(QStringLiteral("resendMessage")), 1);
        QCOMPARE(messageRows(chat->history()), 1);
    }

    // The first column holds the object name of the button to press. Only the confirming answer
    // leads to a resend; the other two end with no resend and the message still Failed.
    void theFailedMarkAsksFirst_data()
    {
        QTest::addColumn<QString>("answer"); // a button, or "" for a click beside the dialog
        QTest::addColumn<int>("resends");
        QTest::addColumn<int>("status");
        QTest::newRow("确定") << "resendYes" << 1 << int(MessageStatus::Sent);
        QTest::newRow("取消") << "resendNo" << 0 << int(MessageStatus::Failed);
        QTest::newRow("beside it") << "" << 0 << int(MessageStatus::Failed);
    }
    void theFailedMarkAsksFirst()
    {
        QFETCH(QString, answer);
        QFETCH(int, resends);
        QFETCH(int, status);
        const AppLook look(true);
        CustomTIMUIKitChat* chat = chatWithAFailedSend();
        QVERIFY(chat);
        auto* failed = chat->history()->rows().last()->findChild<QToolButton*>(QStringLiteral("sendFailed"));
        QVERIFY(failed);
        QTest::mouseClick(failed, Qt::LeftButton);
        // The click only asks, in the app's dialog: over the whole window, veiled.
        auto* question = m_window->findChild<QWidget*>(QStringLiteral("resendQuestion"));
        QVERIFY(question);
        QTRY_VERIFY(question->isVisible());
        // The question sits directly inside its barrier, and the barrier is what receives the
        // click beside the dialog further down.
        auto* barrier = qobject_cast<ModalBarrier*>(question->parentWidget());
        QVERIFY(barrier);
        QCOMPARE(barrier->geometry(), m_window->rect());
        QCOMPARE(question->findChild<QLabel*>(QStringLiteral("resendQuestionText"))->text(),
            QStringLiteral("您确定要重发这条消息么？"));
        QCOMPARE(question->findChild<QPushButton*>(QStringLiteral("resendYes"))->text(), QStringLiteral("确定"));
        QCOMPARE(question->findChild<QPushButton*>(QStringLiteral("resendNo"))->text(), QStringLiteral("取消"));
        // Lets queued work run first, so that a resend triggered by the mark alone would already
        // be recorded when the count is compared with 0.
        QCoreApplication::processEvents();
        QCOMPARE(m_sdk->operations().count(QStringLiteral("resendMessage")), 0);
        // An empty answer stands for a click at (5, 5), near the barrier's corner and away from
        // the question.
        if (answer.isEmpty())
            QTest::mouseClick(barrier, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        else
            QTest::mouseClick(question->findChild<QPushButton*>(answer), Qt::LeftButton);
        // Searched for again by name, because the pointer held in question may already be dangling
        // once the dialog has closed.
        QTRY_VERIFY(!m_window->findChild<QWidget*>(QStringLiteral("resendQuestion")));
        // After a refusal the status is Failed from the start and this passes immediately. The
        // count of resends on the next line is what tells the cases apart.
        QTRY_COMPARE(int(chat->history()->rows().last()->message().status), status);
        QCOMPARE(m_sdk->operations().count(QStringLiteral("resendMessage")), resends);
        QCOMPARE(messageRows(chat->history()), 1);
    }

    // The message never reached the service, yet it must survive switching conversations and must
    // appear both in the history and as the conversation's last message, until its menu deletes it
    // from both.
    void aFailedMessageStaysWithItsConversationUntilDeleted()
    {
        addUser(*m_service, QStringLiteral("third"), QStringLiteral("第三人"));
        say(Peer, Me, text(QStringLiteral("嗨")));
        say(QStringLiteral("third"), Me, text(QStringLiteral("在吗")));
        // The model is a shared instance, so what earlier tests left in it is cleared. It must
        // listen to the client before the page opens and the failing send changes the last
        // message.
        ChatConversationModel::resetForTest();
        m_sdk->addConversationListener(&ChatConversationModel::instance());
        ChatPage* page = openChat();
        CustomTIMUIKitChat* chat = page->chatView();
        QTRY_VERIFY(!chat->history()->isLoading());
        m_sdk->injectFailure(
            QStringLiteral("sendMessage"), ChatInjectedFailure { 6013, QStringLiteral("失败"), false });
        QVERIFY(!runTask(chat->sendText(QStringLiteral("没发出去"))));
        m_sdk->clearFailures();
        // Status and text are both compared, and textElem is tested before it is read since a
        // message of another type has none.
        const auto isTheFailedOne = [](const ChatMessage& m) {
            return m.status == MessageStatus::Failed && m.textElem && m.textElem->text == QStringLiteral("没发出去");
        };
        QVERIFY(isTheFailedOne(chat->history()->rows().last()->message()));
        // The conversation's row shows it as the last message.
        QTRY_VERIFY(ChatConversationModel::instance().conversation(withPeer().conversationID)
            && isTheFailedOne(*ChatConversationModel::instance().conversation(withPeer().conversationID)->lastMessage));

        // Away and back: the message is there with its mark, below what came before.
        page->setConversation(withUser(QStringLiteral("third"), QStringLiteral("第三人")));
        // The third user's chat holds one message. The count dropping from 2 to 1 shows both that
        // the switch took place and that the failed message didn't follow it.
        QTRY_COMPARE(messageRows(chat->history()), 1);
        page->setConversation(withPeer());
        // The count is read only after the load, so that the 2 stands for the service's message
        // and the kept failed one together.
        QTRY_VERIFY(!chat->history()->isLoading());
        QTRY_COMPARE(messageRows(chat->history()), 2);
        CustomTIMUIKitHistoryMessageListItem* last = chat->history()->rows().last();
        QVERIFY(isTheFailedOne(last->message()));
        QVERIFY(last->findChild<QToolButton*>(QStringLiteral("sendFailed")));
        // messages() runs newest first, unlike rows(): the failed message is at index 0 and the
        // peer's at index 1.
        QCOMPARE(chat->history()->messages().at(1).textElem->text, QStringLiteral("嗨"));

        // Its menu deletes it; then it is gone from the history and from the row.
        last->toolTip()->open(QPoint(200, 100), false, false);
        auto* menu = chatrows::openPopover(m_window.get())->findChild<ChatMessageMenu*>();
        QVERIFY(menu);
        // A message that was never sent offers these two entries and no others.
        QCOMPARE(menu->itemIds(), QStringList({ "copy", "delete" }));
        menu->trigger(QStringLiteral("delete"));
        QTRY_COMPARE(messageRows(chat->history()), 1);
        // With the failed message gone, the conversation's last message falls back to the peer's
        // text.
        QTRY_COMPARE(
            ChatConversationModel::instance().conversation(withPeer().conversationID)->lastMessage->textElem->text,
            QStringLiteral("嗨"));
        // A second trip away and back shows that the deletion holds when the history is built
        // anew, not just in the rows on screen.
        page->setConversation(withUser(QStringLiteral("third"), QStringLiteral("第三人")));
        QTRY_COMPARE(messageRows(chat->history()), 1);
        page->setConversation(withPeer());
        QTRY_VERIFY(!chat->history()->isLoading());
        QTRY_COMPARE(messageRows(chat->history()), 1);
        QCOMPARE(chat->history()->messages().first().textElem->text, QStringLiteral("嗨"));
    }

    // The unfinished input belongs to the conversation being left: it is stored there as a draft,
    // and the input is empty for the next one.
    void aSwitchSavesTheDraftAndLoadsTheOther()
    {
        addUser(*m_service, QStringLiteral("third"), QStringLiteral("第三人"));
        say(Peer, Me, text(QStringLiteral("嗨")));
        say(QStringLiteral("third"), Me, text(QStringLiteral("在吗")));
        ChatPage* page = openChat();
        CustomTIMUIKitChat* chat = page->chatView();
        QTRY_VERIFY(!chat->history()->isLoading());
        chat->input()->setPlainText(QStringLiteral("还没写完"));
        // Built by hand with only the id, type and user set; the id is "c2c_" followed by the
        // user's id.
        ChatConversation third;
        third.conversationID = QStringLiteral("c2c_third");
        third.type = ConversationType::C2C;
        third.userID = QStringLiteral("third");
        page->setConversation(third);
        // Checked without waiting: the input is emptied during the switch itself, whereas the
        // other history and the saved draft arrive later.
        QVERIFY(chat->input()->toPlainText().isEmpty());
        QTRY_COMPARE(messageRows(chat->history()), 1);
        // The draft is saved asynchronously, so each retry asks the client for the conversation
        // again instead of looking at one old answer.
        QTRY_COMPARE(runTask(m_sdk->getConversation(withPeer().conversationID)).data.draftText,
            std::optional<QString>(QStringLiteral("还没写完")));
        // The same conversation again changes nothing.
        m_sdk->clearCalls();
        chat->setConversation(third);
        // Only the repeated setConversation() lies between clearing the calls and this check, so a
        // query found here would have come from it.
        QVERIFY(!m_sdk->operations().contains(QStringLiteral("getHistoryMessageList")));
    }

    // There are 1 + 70 + 1 = 72 messages and the quoted one is the oldest. The list starts with
    // 20, the first jump query brings it to 60, and the second adds the remaining 12.
    void aQuoteJumpsBackThroughOlderPages()
    {
        say(Peer, Me, text(QStringLiteral("最早的一条")));
        QString oldestID;
        {
            // The id is assigned on the service side, so it is read back while this is still the
            // only message. A query for one entry therefore can't return anything else.
            ChatHistoryQuery query;
            query.userID = Peer;
            query.count = 1;
            QCoreApplication::processEvents();
            oldestID = runTask(m_sdk->getHistoryMessageList(query)).data.first().msgID;
        }
        for (int i = 0; i < 70; ++i)
            say(Peer, Me, text(QStringLiteral("消息 %1").arg(i)));
        ChatMessage reply = text(QStringLiteral("回复那条"));
        ChatSendOptions options;
        options.receiver = Me;
        // The reply data travels as JSON in the message's cloud data. messageID is the target of
        // the jump, while the sender and the abstract are the words expected in the quote.
        options.cloudCustomData
            = QStringLiteral("{\"messageReply\":{\"messageID\":\"%1\",\"messageAbstract\":\"最早的一条\","
                             "\"messageSender\":\"peer\",\"messageType\":1,\"version\":1}}")
                  .arg(oldestID);
        QVERIFY(m_service->sendAs(Peer, reply, options).ok());
        ChatPage* page = openChat();
        CustomTIMUIKitHistoryMessageList* list = page->chatView()->history();
        QTRY_COMPARE(messageRows(list), 20);
        auto* quote = list->rows().last()->findChild<QLabel*>(QStringLiteral("replyQuote"));
        QVERIFY(quote);
        QVERIFY(quote->text().contains(QStringLiteral("peer：最早的一条")));
        m_sdk->clearCalls();
        // Emits the label's own link signal, which spares the test from finding where in the rich
        // text the link was drawn.
        emit quote->linkActivated(QStringLiteral("#"));
        // 20 loaded, 72 in all: one page of 40 is not enough, the second finds it.
        QTRY_COMPARE(messageRows(list), 72);
        QCOMPARE(m_sdk->operations().count(QStringLiteral("getHistoryMessageList")), 2);
        CustomTIMUIKitTextElem* target = nullptr;
        // Rows exist only near the view, so finding one for the oldest message shows that the list
        // scrolled there and did not merely load the page.
        for (auto* row : list->rows()) {
            if (row->message().msgID == oldestID)
                target = row->findChild<CustomTIMUIKitTextElem*>();
        }
        QVERIFY(target);
        // The highlight belongs to a blink that comes and goes, hence the wait for a moment when
        // it is on.
        QTRY_VERIFY(target->isHighlighted());
    }

    // The only page holds a single message, so the search runs out of history. The user must then
    // get a notice in the window and not a jump that silently does nothing.
    void aQuoteOfAMessageNotInTheHistoryShowsTheNotice()
    {
        say(Peer, Me, text(QStringLiteral("只有一条")));
        ChatPage* page = openChat();
        CustomTIMUIKitHistoryMessageList* list = page->chatView()->history();
        QTRY_COMPARE(messageRows(list), 1);
        list->jumpTo(QStringLiteral("no-such-message"));
        QTRY_VERIFY(!m_window->findChildren<Toast*>().isEmpty());
        QCOMPARE(m_window->findChildren<Toast*>().first()->text(), QStringLiteral("无法定位到原消息"));
    }

    // Covers the whole path of a reply: pointing at a row shows its bar, the bar's button sets the
    // replied message, and the next send carries the quoted id and clears that state.
    void theHoverBarRepliesToAMessage()
    {
        say(Peer, Me, text(QStringLiteral("问个问题")));
        ChatPage* page = openChat();
        CustomTIMUIKitChat* chat = page->chatView();
        QTRY_COMPARE(messageRows(chat->history()), 1);
        // The row of the loaded page, not one made earlier from the new-message event.
        QTRY_VERIFY(!chat->history()->isLoading());
        QCoreApplication::processEvents();
        const auto textRow = [chat] {
            // Skips divider rows by looking at the element type. With one text in the chat, this
            // is the row to point at.
            CustomTIMUIKitHistoryMessageListItem* found = nullptr;
            for (auto* shown : chat->history()->rows()) {
                if (shown->message().elemType == ElemType::Text)
                    found = shown;
            }
            return found;
        };
        // Asked again each time: a late copy of the message may still replace its row.
        const auto hoverShows = [&textRow] {
            CustomTIMUIKitHistoryMessageListItem* shown = textRow();
            // The events are made up and sent straight to the row, so the test does not depend on
            // where the real pointer happens to be.
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QCoreApplication::sendEvent(shown, &enter);
            return shown->hoverBar()->isVisible();
        };
        QTRY_VERIFY(hoverShows());
        // Fetched anew, as the row found in an earlier retry may have been replaced since.
        CustomTIMUIKitHistoryMessageListItem* row = textRow();
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(row, &leave);
        QVERIFY(!row->hoverBar()->isVisible());
        // Copied before sending, because the row may be replaced once the reply arrives.
        const QString askedID = row->message().msgID;
        row->hoverBar()->findChild<QToolButton*>(QStringLiteral("hover_reply"))->click();
        QVERIFY(chat->repliedMessage());
        chat->input()->setPlainText(QStringLiteral("答案"));
        chat->sendInput();
        QTRY_COMPARE(messageRows(chat->history()), 2);
        // Finds the reply by its text. Until it exists an empty message is returned, whose status
        // lets the retry below go on.
        const auto answer = [chat] {
            for (const ChatMessage& m : chat->history()->messages()) {
                if (m.textElem && m.textElem->text == QStringLiteral("答案"))
                    return m;
            }
            return ChatMessage();
        };
        QTRY_COMPARE(answer().status, MessageStatus::Sent);
        const ChatMessage sent = answer();
        QVERIFY(CustomTIMUIKitHistoryMessageListItem::isReplyMessage(sent));
        // The first part of replyOf() is the quoted message's id. It is read only after
        // isReplyMessage() has confirmed that there is a reply.
        QCOMPARE(CustomTIMUIKitHistoryMessageListItem::replyOf(sent)->first, askedID);
        // The quote applies to one message only, so the input must not stay in reply mode after
        // sending.
        QVERIFY(!chat->repliedMessage());
    }

    // A leave event can't be relied on to hide the bar, so the row also has to notice when the
    // pointer is elsewhere or when it has itself moved. Both cases are covered, and then the one
    // where the bar must stay.
    void theHoverBarGoesWhenThePointerIsNoLongerOverItsRow()
    {
        say(Peer, Me, text(QStringLiteral("第一条")));
        say(Peer, Me, text(QStringLiteral("第二条")));
        ChatPage* page = openChat();
        CustomTIMUIKitChat* chat = page->chatView();
        QTRY_COMPARE(messageRows(chat->history()), 2);
        QTRY_VERIFY(!chat->history()->isLoading());
        QCoreApplication::processEvents();
        CustomTIMUIKitHistoryMessageListItem* row = nullptr;
        // Runs to the end without a break, so the lowest text row is taken.
        for (auto* shown : chat->history()->rows()) {
            if (shown->message().elemType == ElemType::Text)
                row = shown;
        }
        QVERIFY(row);
        const auto hoverOver = [row] {
            // Moves the real pointer as well as sending the event, since the row compares its
            // place with the pointer's and an event alone would not keep the bar up.
            QCursor::setPos(row->mapToGlobal(row->rect().center()));
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
            QCoreApplication::sendEvent(row, &enter);
            return row->hoverBar()->isVisible();
        };

        // The pointer went elsewhere with no leave event (a dialog held it).
        QVERIFY(hoverOver());
        // 200 pixels above the row's top edge is outside it. No leave event is sent, so the bar is
        // given time to go.
        QCursor::setPos(row->mapToGlobal(QPoint(row->width() / 2, -200)));
        QTRY_VERIFY(!row->hoverBar()->isVisible());

        // The row moved away under a still pointer.
        QVERIFY(hoverOver());
        // Shifted down by its height plus 40, the row no longer lies under the pointer at its old
        // centre. The bar must go within the move itself, hence no waiting in the next check.
        row->move(row->pos() + QPoint(0, row->height() + 40));
        QVERIFY(!row->hoverBar()->isVisible());

        // A pointer that stays keeps the bar.
        row->move(row->pos() - QPoint(0, row->height() + 40));
        QVERIFY(hoverOver());
        // Three check intervals, so that the periodic test of the pointer has run with the pointer
        // still inside before the bar is looked at.
        QTest::qWait(3 * CustomTIMUIKitHistoryMessageListItem::HoverCheckMs);
        QVERIFY(row->hoverBar()->isVisible());
    }

    // The notice is a custom message that changes the title and adds no row. The peer's next real
    // message ends the typing state, and the title goes back to the page's own.
    void theDesksTypingNoticeIsHiddenAndSetsTheTypingTitle()
    {
        ChatPage* page = openChat();
        QTRY_VERIFY(!page->chatView()->history()->isLoading());
        QCOMPARE(page->chatViewTitle(), QString());
        ChatMessage typing;
        typing.elemType = ElemType::Custom;
        typing.customElem
            = ChatCustomElem { QStringLiteral("{\"src\":\"customer_service\",\"type\":\"typing\"}"), {}, {} };
        say(Peer, Me, typing);
        // Waiting for the title first proves that the notice has arrived; only then does a count
        // of 0 mean that it was hidden.
        QTRY_COMPARE(page->chatViewTitle(), QStringLiteral("对方正在输入中..."));
        QCOMPARE(messageRows(page->chatView()->history()), 0);
        say(Peer, Me, text(QStringLiteral("您好")));
        QTRY_COMPARE(messageRows(page->chatView()->history()), 1);
        QVERIFY(!page->typingTitle());
        QTRY_COMPARE(page->chatViewTitle(), page->title());
    }

    void theHeaderTitleReadsOnEitherAppearance_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void theHeaderTitleReadsOnEitherAppearance()
    {
        QFETCH(bool, dark);
        // init() registered the peer without a name. Registering again supplies one, so the header
        // has real words to measure.
        addUser(*m_service, Peer, QStringLiteral("周小满"));
        say(Peer, Me, text(QStringLiteral("您好")));
        QCoreApplication::processEvents();
        // The application's root widget is used here and not m_window, because the appearance
        // under test is passed to it.
        MyApp root(nullptr, dark ? AppTheme::Appearance::Dark : AppTheme::Appearance::Light);
        root.resize(1000, 600);
        // A child of root and deleted with it when the test ends, whichever check ends it.
        auto* page = new ChatPage(withPeer(), &root);
        page->setGeometry(root.rect());
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        QTRY_VERIFY(!page->title().isEmpty());
        auto* title = page->findChild<QLabel*>(QStringLiteral("title"));
        QVERIFY(title);
        // The grey that a dark ground's default text role gave read at 2.5.
        const double contrast
            = ScreenColours::textContrast(ScreenColours::shot(&root), ScreenColours::areaOf(&root, title));
        // The measured contrast is the failure message, which a bare comparison would not show.
        QVERIFY2(contrast >= 7.0, qPrintable(QString::number(contrast)));
    }

    // In the dark appearance the application's text is white, and so may a
    // peer's bubble be: the words in a bubble (the reactions under a text
    // included) and on the desk's card read in the chat's message colour.
    void wordsOnBubblesAndCardsReadInTheChatsTextColour()
    {
        // Must be declared before the guard, which refers to it: locals are destroyed in reverse
        // order, so the palette is still there when the guard runs, also after a failed check.
        const QPalette before = QApplication::palette();
        const auto restore = qScopeGuard([&before] { QApplication::setPalette(before); });
        QPalette whiteText = before;
        for (const QPalette::ColorRole role : { QPalette::WindowText, QPalette::ButtonText, QPalette::Text })
            whiteText.setColor(role, Qt::white);
        QApplication::setPalette(whiteText);
        const ChatTheme& theme = ChatThemeModel::instance().theme();
        // A precondition: if the chat's message colour were white too, the comparisons below could
        // not tell it from the application's text colour.
        QVERIFY(theme.chatMessageTextColor != QColor(Qt::white));

        ChatSendOptions options;
        options.receiver = Me;
        // Sent directly and not through say(), because the reaction needs the id that the service
        // returns.
        const auto asked = m_service->sendAs(Peer, text(QStringLiteral("样片修好了")), options);
        QVERIFY(asked.ok());
        QVERIFY(m_service->reactAs(Peer, asked.data.msgID, QStringLiteral("😎")).ok());
        sayDeskCard();
        ChatPage* page = openChat();
        QTRY_COMPARE(messageRows(page->chatView()->history()), 2);

        // The only text element in the chat, as the other message is the desk's card.
        auto* bubble = page->chatView()->findChild<CustomTIMUIKitTextElem*>();
        QVERIFY(bubble);
        QToolButton* chip = nullptr;
        // The lookup is repeated inside the wait because the chip may be built after its bubble.
        // The extra parentheses mark the assignment as intended.
        QTRY_VERIFY((chip = bubble->findChild<QToolButton*>(QStringLiteral("reactionChip"))));
        QCOMPARE(chip->palette().color(QPalette::ButtonText), theme.chatMessageTextColor);
        QCOMPARE(bubble->findChild<QLabel*>(QStringLiteral("bubbleText"))->palette().color(QPalette::WindowText),
            theme.chatMessageTextColor);

        auto* desk = page->chatView()->findChild<QWidget*>(QStringLiteral("deskCard"));
        QVERIFY(desk);
        const QList<QLabel*> words = desk->findChildren<QLabel*>();
        // One label for the card's title and one for its text, so the loop below is known to cover
        // both.
        QCOMPARE(words.size(), 2);
        for (const QLabel* label : words)
            QCOMPARE(label->palette().color(QPalette::WindowText), theme.chatMessageTextColor);
        // The right ink alone is not enough: the card's ground must differ from it, or the words
        // would vanish.
        QVERIFY(desk->palette().color(QPalette::Window) != theme.chatMessageTextColor);
    }

    // What a reader sees under the app's style sheet, in either appearance,
    // with the app's chat theme and with the kit's own (white bubbles): words
    // on every bubble, card and notice read (a contrast of 4.5 at least).
    void wordsOnEveryBubbleCardAndNoticeReadUnderTheAppsStyle_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<bool>("appTheme");
        QTest::newRow("light, the app's chat theme") << false << true;
        QTest::newRow("dark, the app's chat theme") << true << true;
        QTest::newRow("light, the kit's own theme") << false << false;
        QTest::newRow("dark, the kit's own theme") << true << false;
    }
    void wordsOnEveryBubbleCardAndNoticeReadUnderTheAppsStyle()
    {
        QFETCH(bool, dark);
        QFETCH(bool, appTheme);
        // The chat theme is shared by the whole process, so it goes back to its initial state
        // however the test ends.
        const auto restore = qScopeGuard([] { ChatThemeModel::resetForTest(); });
        // Chosen before the page is created, so its bubbles are built with the theme under test.
        if (appTheme)
            InitStep::setTheme();
        else
            ChatThemeModel::instance().selectBuiltInDarkTheme();
        addUser(*m_service, Peer, QStringLiteral("周小满"));
        say(Peer, Me, text(QStringLiteral("您好，样片收到了吗？")));
        say(Peer, Me, text(QStringLiteral("以上是我想要的风格，参考一下~ https://example.com/style")));
        sayDeskCard();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // Palette and style sheet are saved before the theme is applied below. The guard then
        // restores both, also when a check fails half way.
        const QPalette palette = QApplication::palette();
        const QString sheet = qApp->styleSheet();
        const auto unstyle = qScopeGuard([&palette, &sheet] {
            qApp->setStyleSheet(sheet);
            QApplication::setPalette(palette);
        });
        // The application's own colours, as the root view makes them.
        AppTheme::forAppearance(dark ? AppTheme::Appearance::Dark : AppTheme::Appearance::Light, InitStep::appTheme())
            .apply();
        QWidget& root = *m_window;
        ChatConversation conversation = withPeer();
        // One unread message makes the list put its unread divider above the last of the three,
        // which is why 4 entries are awaited below.
        conversation.unreadCount = 1;
        auto* page = new ChatPage(conversation, &root);
        // Works out at 1000 - 220 - 1 - 300 - 1 = 478 pixels, so the bubbles are measured in a
        // column much narrower than the window.
        page->setGeometry(0, 0, 1000 - 220 - 1 - 300 - 1, 600);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        // Three messages and the unread divider above the last.
        QTRY_COMPARE(messageRows(page->chatView()->history()), 4);
        QTRY_VERIFY(!page->chatView()->history()->isLoading());
        // The peer's messages only give the other side's bubbles. This adds one of the user's own,
        // which takes the count from 4 to 5.
        page->chatView()->input()->setPlainText(QStringLiteral("收到了，谢谢"));
        page->chatView()->sendInput();
        QTRY_COMPARE(messageRows(page->chatView()->history()), 5);
        QCoreApplication::processEvents();

        // What is shown: rows the list let go may linger hidden a moment.
        const auto shown = [&page](const QString& name) {
            QList<QLabel*> labels;
            for (QLabel* label : page->chatView()->findChildren<QLabel*>(name)) {
                if (label->isVisible())
                    labels.append(label);
            }
            return labels;
        };
        QList<QLabel*> words = shown(QStringLiteral("bubbleText"));
        // Two texts from the peer and the one just sent; the desk's card is not a text bubble.
        QCOMPARE(words.size(), 3);
        QWidget* desk = nullptr;
        // Keeps the visible card and passes over hidden ones, for the same reason as the labels
        // above.
        for (QWidget* card : page->chatView()->findChildren<QWidget*>(QStringLiteral("deskCard")))
            desk = card->isVisible() ? card : desk;
        QVERIFY(desk);
        words += desk->findChildren<QLabel*>();
        for (const char* notice : { "timeDivider", "unreadDividerText" }) {
            const QList<QLabel*> labels = shown(QString::fromLatin1(notice));
            // Exactly one of each is required, so a notice that is missing can't slip through as
            // one that was never measured.
            QVERIFY2(labels.size() == 1, notice);
            words.append(labels.first());
        }
        // Taken once, after the pending events are handled, and shared by the labels so that they
        // are measured against the same picture.
        const QImage shot = ScreenColours::shot(&root);
        for (QLabel* label : std::as_const(words)) {
            const double contrast = ScreenColours::textContrast(shot, ScreenColours::areaOf(&root, label));
            // Names the label by its text and object name along with its contrast, since the loop
            // covers bubbles, the card and the notices.
            QVERIFY2(contrast >= 4.5,
                qPrintable(QStringLiteral("%1 (%2): %3").arg(label->text()).arg(label->objectName()).arg(contrast)));
        }
    }

    // Inside a bubble, words on a card that the style sheet paints read on the
    // card, not in the bubble's ink: the card's words keep the card's colours.
    void aCardInABubbleKeepsItsOwnWords()
    {
        const QPalette palette = QApplication::palette();
        const QString sheet = qApp->styleSheet();
        const auto unstyle = qScopeGuard([&palette, &sheet] {
            qApp->setStyleSheet(sheet);
            QApplication::setPalette(palette);
        });
        const AppTheme theme = AppTheme::forAppearance(AppTheme::Appearance::Dark, InitStep::appTheme());
        theme.apply();
        QWidget bubble;
        // The bubble has no children yet at this point, so the labels added below also show that
        // words arriving later take the ink.
        ChatThemeModel::inkWords(&bubble, Qt::black);
        auto* column = new QVBoxLayout(&bubble);
        auto* plain = new QLabel(QStringLiteral("气泡里的字"), &bubble);
        auto* card = new QWidget(&bubble);
        // Set before the widget is shown, so the style sheet finds the property when it is first
        // applied. A later change would need the widget to be polished again.
        card->setProperty("kind", QStringLiteral("card"));
        card->setAttribute(Qt::WA_StyledBackground, true);
        auto* onCard = new QLabel(QStringLiteral("卡片上的字"), card);
        (new QVBoxLayout(card))->addWidget(onCard);
        column->addWidget(plain);
        column->addWidget(card);
        bubble.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bubble));
        QCOMPARE(plain->palette().color(QPalette::WindowText), QColor(Qt::black));
        // Bubble and card deliberately disagree: black ink outside, the dark theme's text colour
        // inside. A leak from the bubble would show here.
        QCOMPARE(onCard->palette().color(QPalette::WindowText), theme.textColor());
        const double contrast
            = ScreenColours::textContrast(ScreenColours::shot(&bubble), ScreenColours::areaOf(&bubble, onCard));
        QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));
    }

    // The demo's desk answers each text, also after the demo world has written
    // as the desk on the service side (which signs the desk's session out).
    void theDemoDeskAnswersAfterTheDemoWroteAsTheDesk()
    {
        // A service of its own, since the demo fills it with its own users and desk. The client
        // below is declared after it and so is destroyed first.
        ChatServiceDouble world(Key, AppId);
        ChatDemo::install(world, 77);
        // The demo's user id is built from the number handed to install(), here 77.
        const QString me = QStringLiteral("txim77");
        ChatSendOptions toMe;
        toMe.receiver = me;
        QVERIFY(world.sendAs(ChatDemo::CustomerService, text(QStringLiteral("服务评价")), toMe).ok());
        InProcessChatSdk client(world.engine());
        QVERIFY(runTask(client.initSdk(AppId, nullptr)).ok());
        QVERIFY(runTask(client.login(me, world.signatureFor(me))).ok());
        // Sending takes two steps: the client creates the message, and the options then refer to
        // it by the id it was given.
        const auto created = runTask(client.createTextMessage(QStringLiteral("在吗")));
        ChatSendOptions toDesk;
        toDesk.id = created.data.id;
        toDesk.receiver = ChatDemo::CustomerService;
        QVERIFY(runTask(client.sendMessage(toDesk)).ok());
        // Asks the service again on each call because the answer comes later. A failed, empty or
        // non-text result becomes an empty string, which simply makes the wait go on.
        const auto newest = [&client] {
            ChatHistoryQuery query;
            query.userID = ChatDemo::CustomerService;
            query.count = 1;
            query.direction = HistoryDirection::Older;
            const auto history = runTask(client.getHistoryMessageList(query));
            return history.ok() && !history.data.isEmpty() && history.data.first().textElem
                ? history.data.first().textElem->text
                : QString();
        };
        // The desk repeats the question in its answer, so this can't be mistaken for the text
        // written as the desk at the start.
        QTRY_COMPARE(newest(), QStringLiteral("您好，客服已收到：在吗"));
    }

    // The kind follows from the content: JSON that carries a link and a text, with no "src" as the
    // desk's cards have, becomes a link element.
    void customMessagesRenderInTheirRows()
    {
        ChatMessage card;
        card.elemType = ElemType::Custom;
        card.customElem
            = ChatCustomElem { QStringLiteral("{\"link\":\"https://example.com\",\"text\":\"看看\"}"), {}, {} };
        say(Peer, Me, card);
        ChatPage* page = openChat();
        QTRY_COMPARE(messageRows(page->chatView()->history()), 1);
        auto* elem = page->chatView()->findChild<CustomMessageElem*>();
        QVERIFY(elem);
        QCOMPARE(elem->kind(), CustomMessageKind::Link);
    }

    // The user's own recalled text can be edited again for less than 120 s: at 119 s the link is
    // offered, at 120 s only the notice. A peer's row uses the nickname, or the sender's id when
    // it is empty.
    void recalledRows_data()
    {
        QTest::addColumn<bool>("isSelf");
        QTest::addColumn<int>("age");
        QTest::addColumn<QString>("nickName");
        QTest::addColumn<QString>("shown");
        QTest::newRow("own, 119 s: re-edit") << true << 119 << ""
                                             << "reEdit";
        QTest::newRow("own, 120 s: notice") << true << 120 << ""
                                            << "您撤回了一条消息";
        QTest::newRow("peer, no nickname") << false << 10 << ""
                                           << "peer撤回了一条消息";
        QTest::newRow("peer, nickname") << false << 10 << "小王"
                                        << "小王撤回了一条消息";
    }
    void recalledRows()
    {
        QFETCH(bool, isSelf);
        QFETCH(int, age);
        QFETCH(QString, nickName);
        QFETCH(QString, shown);
        // A fixed clock in milliseconds, while timestamps are in seconds. For age 119 the message
        // is stamped 1800000000 - 119 = 1799999881.
        const qint64 now = 1'800'000'000'000;
        ChatMessage m = text(QStringLiteral("原话"));
        m.msgID = QStringLiteral("r1");
        m.isSelf = isSelf;
        m.sender = Peer;
        m.nickName = nickName;
        m.status = MessageStatus::Recalled;
        m.timestamp = now / 1000 - age;
        CustomTIMUIKitHistoryMessageListItem::Environment env;
        // The row takes the time from here, so the 120 s limit is hit exactly and does not depend
        // on how fast the test runs.
        env.now = [now] { return now; };
        QString reEdited;
        env.reEdit = [&reEdited](const QString& t) { reEdited = t; };
        CustomTIMUIKitHistoryMessageListItem row(m, env);
        // "reEdit" is a marker naming the label to look for; the other values are the literal
        // notice text.
        if (shown == QLatin1String("reEdit")) {
            auto* label = row.findChild<QLabel*>(QStringLiteral("reEdit"));
            QVERIFY(label);
            // Following the link must hand the recalled message's original text to the callback,
            // not the text shown on the row.
            emit label->linkActivated(QStringLiteral("#"));
            QCOMPARE(reEdited, QStringLiteral("原话"));
        } else {
            auto* label = row.findChild<QLabel*>(QStringLiteral("recalled"));
            QVERIFY(label);
            QCOMPARE(label->text(), shown);
        }
    }

    // A read state appears only on a message that was sent and with the preference on. An absent
    // flag counts as unread, and a failed message carries the failure mark instead.
    void readState_data()
    {
        QTest::addColumn<bool>("preference");
        QTest::addColumn<int>("status");
        QTest::addColumn<QVariant>("peerRead");
        QTest::addColumn<QString>("shown");
        QTest::newRow("read") << true << int(MessageStatus::Sent) << QVariant(true) << "已读";
        QTest::newRow("flag absent") << true << int(MessageStatus::Sent) << QVariant() << "未读";
        QTest::newRow("preference off") << false << int(MessageStatus::Sent) << QVariant(true) << "";
        QTest::newRow("failed: mark, no state") << true << int(MessageStatus::Failed) << QVariant(true) << "";
    }
    void readState()
    {
        QFETCH(bool, preference);
        QFETCH(int, status);
        QFETCH(QVariant, peerRead);
        QFETCH(QString, shown);
        ChatMessage m = text(QStringLiteral("hi"));
        m.msgID = QStringLiteral("x");
        m.isSelf = true;
        m.status = status;
        // An invalid variant leaves the message's flag unset, which is a different input from
        // false.
        if (peerRead.isValid())
            m.isPeerRead = peerRead.toBool();
        CustomTIMUIKitHistoryMessageListItem::Environment env;
        env.showReadState = preference;
        env.now = [] { return qint64(0); };
        CustomTIMUIKitHistoryMessageListItem row(m, env);
        auto* label = row.findChild<QLabel*>(QStringLiteral("readState"));
        // No label and an empty one are treated alike: both match the rows that expect no state.
        QCOMPARE(label ? label->text() : QString(), shown);
        QCOMPARE(row.findChild<QWidget*>(QStringLiteral("sendFailed")) != nullptr, status == MessageStatus::Failed);
    }

    void textBubbles()
    {
        ChatMessage m = text(QStringLiteral("看 https://example.com/a?b=1&c=2 和 <b>粗</b>"));
        // The two elements differ only in the second argument, so a difference in their background
        // comes from whose message it is.
        CustomTIMUIKitTextElem own(m, true, false, {});
        CustomTIMUIKitTextElem others(m, false, false, {});
        const ChatTheme& theme = ChatThemeModel::instance().theme();
        QCOMPARE(others.backgroundColor(), theme.othersMessageBgColor);
        QVERIFY(own.backgroundColor().isValid());
        QVERIFY(own.backgroundColor() != others.backgroundColor());
        QCOMPARE(own.layout()->contentsMargins(), QMargins(12, 10, 12, 10));
        const QString html = CustomTIMUIKitTextElem::linkified(m.textElem->text);
        // The ampersand inside the address has to be written as &amp; in the attribute, and the
        // user's own tags on the next line must come out as text. The label shows rich text, so it
        // would otherwise interpret them.
        QVERIFY(html.contains(QStringLiteral("<a href=\"https://example.com/a?b=1&amp;c=2\"")));
        QVERIFY(html.contains(QStringLiteral("&lt;b&gt;")));
        // Text that merely looks like an address with another scheme stays plain.
        QVERIFY(
            !CustomTIMUIKitTextElem::linkified(QStringLiteral("javascript:alert(1)")).contains(QStringLiteral("<a")));
    }

    // Grounds from black to white with two coloured ones between, so that neither lightening nor
    // darkening the link could satisfy them all.
    void linksReadOnTheirBubble_data()
    {
        QTest::addColumn<QColor>("bubble");
        QTest::newRow("the app theme's dark grey") << QColor(0x33, 0x33, 0x33);
        QTest::newRow("white") << QColor(Qt::white);
        QTest::newRow("the fallback blue") << QColor(0x7E, 0x91, 0xFA);
        QTest::newRow("black") << QColor(Qt::black);
    }

    void linksReadOnTheirBubble()
    {
        QFETCH(QColor, bubble);
        // Relative luminance as WCAG defines it, from 0 for black to 1 for white; the grey
        // 0x333333 comes to about 0.033. With the 0.05 terms below, white on black gives 1.05 /
        // 0.05 = 21.
        const auto luminance = [](const QColor& c) {
            const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
            return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
        };
        const QColor link = CustomTIMUIKitTextElem::linkColor(bubble);
        const double a = luminance(link);
        const double b = luminance(bubble);
        // Taking the larger value over the smaller makes the check work for a light link on a dark
        // bubble and the other way round.
        QVERIFY2((std::max(a, b) + 0.05) / (std::min(a, b) + 0.05) >= CustomTIMUIKitTextElem::MinimumLinkContrast,
            qPrintable(link.name() + QStringLiteral(" on ") + bubble.name()));
        // A primary colour that reads already is kept.
        const QColor primary = ChatThemeModel::instance().theme().primaryColor;
        const double p = luminance(primary);
        // Conditional because the primary colour does not have to reach the minimum on each
        // ground; where it falls short, the link may differ from it.
        if ((std::max(p, b) + 0.05) / (std::min(p, b) + 0.05) >= CustomTIMUIKitTextElem::MinimumLinkContrast)
            QCOMPARE(link, primary);
        // The markup must carry the very colour that was just measured, or the contrast check
        // would say nothing about the link shown.
        QVERIFY(CustomTIMUIKitTextElem::linkified(QStringLiteral("https://example.com"), bubble)
                    .contains(QStringLiteral("color:") + link.name()));
    }

    void aJumpBlinksTheTextBubbleOrange()
    {
        // Declared before the bubble, whose callback refers to it, so it is still alive when the
        // bubble is destroyed.
        int cleared = 0;
        CustomTIMUIKitTextElem bubble(text(QStringLiteral("hi")), false, true, [&cleared] { ++cleared; });
        QTRY_VERIFY(bubble.isHighlighted());
        QCOMPARE(bubble.backgroundColor(), CustomTIMUIKitTextElem::JumpHighlight);
        QTRY_COMPARE(cleared, 1);
        // The end of blinking is awaited with a fixed limit of 5 s, and only then is the bubble
        // checked to be left unlit.
        QTRY_VERIFY_WITH_TIMEOUT(!bubble.isBlinking(), 5000);
        QVERIFY(!bubble.isHighlighted());
    }

    // Five slashes separate name and address. The word "null" after them, or no separator at all,
    // means there is no address, and the content parameter is then empty.
    void locations_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QVariant>("address");
        QTest::addColumn<QString>("content");
        QTest::newRow("name and address") << "西湖/////杭州市西湖区"
                                          << "西湖" << QVariant(QStringLiteral("杭州市西湖区"))
                                          << "%E6%9D%AD%E5%B7%9E%E5%B8%82%E8%A5%BF%E6%B9%96%E5%8C%BA";
        QTest::newRow("null address") << "西湖/////null"
                                      << "西湖" << QVariant() << "";
        // The ampersand and the hash would split the query or start a fragment if they reached the
        // address unencoded.
        QTest::newRow("name only") << "A&B #1"
                                   << "A&B #1" << QVariant() << "";
    }
    void locations()
    {
        QFETCH(QString, description);
        QFETCH(QString, name);
        QFETCH(QVariant, address);
        QFETCH(QString, content);
        const ChatPage::Place place = ChatPage::splitLocation(description);
        QCOMPARE(place.name, name);
        // A missing address is an empty optional and not an empty string, so presence is compared
        // before the value is read.
        QCOMPARE(place.address.has_value(), address.isValid());
        if (address.isValid())
            QCOMPARE(*place.address, address.toString());
        const QUrl url = ChatPage::mapUrl(QStringLiteral("https://maps.example.com/marker"), 30.25, 120.5, place);
        // The encoded form is needed: the default one decodes some characters, and the checks for
        // %2C and the percent-encoded content would not see what is really sent.
        const QString query = url.query(QUrl::FullyEncoded);
        QVERIFY2(query.startsWith(QStringLiteral("location=30.25%2C120.5&title=")), qPrintable(query));
        QVERIFY(query.contains(QStringLiteral("&content=") + content + QStringLiteral("&output=html")));
        // A raw hash would cut off whatever follows it, including the output parameter.
        QVERIFY(!query.contains(QStringLiteral("#")));
    }

    // An unusable address or coordinate gives an empty URL. The last check repeats the NaN case
    // with valid coordinates, which shows that the coordinate alone caused the refusal.
    void mapAddressMustBeHttpsAndCoordinatesFinite()
    {
        const ChatPage::Place place { QStringLiteral("x"), std::nullopt };
        QVERIFY(ChatPage::mapUrl(QStringLiteral("http://maps.example.com/"), 1, 2, place).isEmpty());
        QVERIFY(ChatPage::mapUrl(QString(), 1, 2, place).isEmpty());
        QVERIFY(ChatPage::mapUrl(QStringLiteral("https://m.example.com/"), qQNaN(), 2, place).isEmpty());
        QVERIFY(!ChatPage::mapUrl(QStringLiteral("https://m.example.com/"), 1, 2, place).isEmpty());
    }

    void emojiPaths_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("yz") << "yz_01"
                            << "assets/custom_face_resource/4350/"
                            << "@2x.png";
        // The name contains both markers, and the expected folder is that of "gcs", so it takes
        // precedence over "ys".
        QTest::newRow("gcs and ys") << "gcs_ys"
                                    << "assets/custom_face_resource/4352/"
                                    << "@2x.png";
        QTest::newRow("ys with suffix") << "ys_02@2x.png"
                                        << "assets/custom_face_resource/4351/"
                                        << "";
        QTest::newRow("already in folder") << "assets/custom_face_resource/4350/yz@2x.png"
                                           << ""
                                           << "";
        QTest::newRow("other") << "smile"
                               << ""
                               << "@2x.png";
    }
    void emojiPaths()
    {
        QFETCH(QString, name);
        QFETCH(QString, prefix);
        QFETCH(QString, suffix);
        QCOMPARE(ChatPage::emojiPathPrefix(name), prefix);
        QCOMPARE(ChatPage::emojiPathSuffix(name), suffix);
    }
};

// The generated .moc file is included after the class because a Q_OBJECT class defined in a source
// file needs its meta-object code compiled in the same unit.
KOLVANE_TEST_CLASS(TestChatView)
#include "test_chat_view.moc"
