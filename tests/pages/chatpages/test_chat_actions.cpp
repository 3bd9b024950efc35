/*
 * Exercises the chat view by sending widget events to its rows, menus and popups, then checks what
 * the screen shows and what other users' clients receive. init() builds one engine with three
 * signed-in users, of whom Me owns the view under test, and cleanup() takes it down again. A test
 * usually sends messages with say(), opens the page, waits for the rows with loaded(), and only
 * then acts on them by message id. Results that may come later through the event loop are awaited
 * with Qt's QTRY macros before being read.
 */
#include "ChatFixture.h"
#include "ChatRows.h"
#include "ChatServiceDouble.h"
#include "SuiteMain.h"
#include "TestTasks.h"
#include "chat/elements/CustomMessageHoverBar.h"
#include "chat/screens/CustomMessageToolTip.h"
#include "chat/screens/CustomTIMUIKitChat.h"
#include "chat/screens/CustomTIMUIKitHistoryMessageList.h"
#include "pages/chat/ChatPage.h"
#include "platform/chat/ChatClientManager.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/InProcessChatSdk.h"
#include "platform/chat/kit/ChatForwardScreen.h"
#include "platform/chat/kit/ChatMessageMenu.h"
#include "platform/chat/kit/ChatMessageSelection.h"
#include "platform/chat/kit/ChatMultiSelectPanel.h"
#include "platform/chat/kit/ChatPopover.h"
#include "platform/chat/kit/ChatReactionPanel.h"
#include "platform/chat/kit/ChatStickerReaction.h"
#include "platform/chat/kit/ChatWidePopup.h"
#include "router/Router.h"
#include "widgets/overlay/Toast.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace kolvane::chat;
using namespace chatfixture;
using namespace chatrows;

namespace {
// say() passes on only the data string of a custom message, so this JSON, with the Custom type, is
// all that reaches the receiving view and has to be enough for it to be treated as a poll.
ChatMessage poll()
{
    ChatMessage m;
    m.elemType = ElemType::Custom;
    m.customElem = ChatCustomElem { QStringLiteral("{\"businessID\":\"group_poll\",\"title\":\"投票\"}"), {}, {} };
    return m;
}

// Collects what another signed-in user's client is told about reactions.
class ReactionWatcher : public ChatMessageListener {
public:
    QList<ChatMessageReactions> changes;
    void onRecvMessageReactionsChanged(const QList<ChatMessageReactions>& list) override { changes += list; }
    // Walks the notices in order of arrival and lets the last one for msgID decide. If a reaction
    // is listed with a total of 1 and a later notice no longer lists it, n goes -1, 1, 0. That
    // keeps 0, told that nobody has it, apart from -1, which a test waiting for a withdrawal must
    // not mistake for success.
    int count(const QString& msgID, const QString& reactionID) const
    {
        int n = -1;
        for (const ChatMessageReactions& change : changes) {
            if (change.msgID != msgID)
                continue;
            n = 0;
            for (const ChatReaction& reaction : change.reactionList) {
                if (reaction.reactionID == reactionID)
                    n = reaction.totalUserCount;
            }
        }
        return n; // -1: never told
    }
};
} // namespace

// Reactions, the message menu, forwarding and multi-select of the chat view,
// over the in-process client of the chat double's engine; the peers are
// further clients of the same engine.
class TestChatActions : public QObject {
    Q_OBJECT
    std::unique_ptr<ChatServiceDouble> m_service;
    // Points at the client that signInAsMe() signed in and is not owned here. cleanup() nulls it
    // just before the manager is reset, so it must not be used after that.
    InProcessChatSdk* m_sdk = nullptr;
    std::unique_ptr<InProcessChatSdk> m_peer;
    std::unique_ptr<InProcessChatSdk> m_other;
    // Registered with m_peer by address, so it has to be unregistered before the peer's client is
    // destroyed.
    ReactionWatcher m_peerSees;
    std::unique_ptr<QWidget> m_window;

    // Every user sends through a signed-in client of their own (a service-side
    // send as that user would sign that client out).
    QString say(const QString& from, const QString& to, const ChatMessage& message)
    {
        // Two names are matched and any other user falls to m_other, so from must be Me, Peer or
        // Other.
        InProcessChatSdk* sdk = from == Me ? m_sdk : (from == Peer ? m_peer.get() : m_other.get());
        const auto created = message.elemType == ElemType::Custom
            ? runTask(sdk->createCustomMessage(message.customElem->data, {}, {}))
            : runTask(sdk->createTextMessage(message.textElem->text));
        // Creating gives a client-side id, and sending that id returns the msgID by which loaded()
        // and rowOf() find the row. An empty string means the send failed.
        ChatSendOptions options;
        options.id = created.data.id;
        options.receiver = to;
        const auto sent = runTask(sdk->sendMessage(options));
        return sent.ok() ? sent.data.msgID : QString();
    }

    // Returns null if either step fails, so callers check the result before using it. The || keeps
    // login from being tried when initSdk has failed.
    std::unique_ptr<InProcessChatSdk> signIn(const QString& user)
    {
        auto sdk = std::make_unique<InProcessChatSdk>(m_service->engine());
        if (!runTask(sdk->initSdk(AppId, nullptr)).ok()
            || !runTask(sdk->login(user, m_service->signatureFor(user))).ok())
            return nullptr;
        return sdk;
    }

    ChatPage* openChat() { return openChatPage(m_window.get()); }

    // Reads at most 20 messages of the one-to-one chat with userID as the given client sees it,
    // newest first. Callers depend on that order: first() is the latest message, and a list in
    // sending order has to be reversed.
    static QList<ChatMessage> historyOf(InProcessChatSdk& sdk, const QString& userID)
    {
        ChatHistoryQuery query;
        query.userID = userID;
        query.count = 20;
        query.direction = HistoryDirection::Older;
        return runTask(sdk.getHistoryMessageList(query)).data;
    }

private Q_SLOTS:
    // The users go in before anyone signs in. The window is shown because the tests ask about
    // visibility, and Qt reports children of a hidden window as not visible.
    void init()
    {
        m_service = std::make_unique<ChatServiceDouble>(Key, AppId);
        addUser(*m_service, Me, QStringLiteral("我"));
        addUser(*m_service, Peer, QStringLiteral("对方"));
        addUser(*m_service, Other, QStringLiteral("另一位"));
        m_sdk = signInAsMe(*m_service);
        QVERIFY(m_sdk);
        m_peer = signIn(Peer);
        QVERIFY(m_peer);
        m_other = signIn(Other);
        QVERIFY(m_other);
        m_peerSees = ReactionWatcher();
        m_peer->addMessageListener(&m_peerSees);
        m_window = std::make_unique<QWidget>();
        m_window->resize(1000, 600);
        m_window->show();
        router().resetForTest();
    }

    // Takes things down from the view inwards: the window with its pages first, then the clients,
    // then the service whose engine they use. The listener leaves m_peer before that client goes.
    void cleanup()
    {
        // Asked while the window still exists but checked only on the last line: a failing
        // QVERIFY2 returns at once and would leave the window, the clients and the manager
        // standing for the next test.
        const bool workEnded = chatfixture::chatWorkEnded(m_window.get());
        router().resetForTest();
        m_window.reset();
        if (m_peer)
            m_peer->removeMessageListener(&m_peerSees);
        m_peer.reset();
        m_other.reset();
        m_sdk = nullptr;
        ChatClientManager::resetForTest();
        m_service.reset();
        QVERIFY2(workEnded, "the chats shown were still waiting for their client");
    }

    // Each row gives a tap and the point and edge the menu should get. In the 1000 wide window an
    // own message's point is at least 350 (100 becomes 350, 900 stays) and a peer's at most 650,
    // which is 1000 - 350 (900 becomes 650, 40 stays).
    void menuPlacement_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QPoint>("tap");
        QTest::addColumn<bool>("isSelf");
        QTest::addColumn<bool>("fromHoverBar");
        QTest::addColumn<QPoint>("placed");
        QTest::addColumn<bool>("rightEdge");
        const QSize wide(1000, 800);
        QTest::newRow("own, left of the menu's width")
            << wide << QPoint(100, 100) << true << false << QPoint(350, 100) << true;
        QTest::newRow("own, far right") << wide << QPoint(900, 100) << true << false << QPoint(900, 100) << true;
        QTest::newRow("peer, far right") << wide << QPoint(900, 100) << false << false << QPoint(650, 100) << false;
        QTest::newRow("peer, left") << wide << QPoint(40, 100) << false << false << QPoint(40, 100) << false;
        QTest::newRow("peer from the hover bar")
            << wide << QPoint(400, 100) << false << true << QPoint(400, 100) << true;
        // In a window 800 high a tap at 700 is raised to 480, which leaves 320 below the point.
        QTest::newRow("low click moves up") << wide << QPoint(500, 700) << false << false << QPoint(500, 480) << false;
        // At 300 wide the limits are 252 for own messages and 48 for a peer's, mirror images since
        // 300 - 48 = 252. So a tap at 10 moves right to 252 and one at 200 moves left to 48.
        QTest::newRow("narrow window: own at least 252")
            << QSize(300, 800) << QPoint(10, 10) << true << false << QPoint(252, 10) << true;
        QTest::newRow("narrow window: peer at most 48")
            << QSize(300, 800) << QPoint(200, 10) << false << false << QPoint(48, 10) << false;
    }

    void menuPlacement()
    {
        QFETCH(QSize, window);
        QFETCH(QPoint, tap);
        QFETCH(bool, isSelf);
        QFETCH(bool, fromHoverBar);
        QFETCH(QPoint, placed);
        QFETCH(bool, rightEdge);
        const auto placement = CustomMessageToolTip::place(tap, window, isSelf, fromHoverBar);
        QCOMPARE(placement.point, placed);
        QCOMPARE(placement.edge == ChatPopover::Edge::Right, rightEdge);
        // Whatever the menu's size, it stays inside the window.
        for (const QSize menu : { QSize(300, 320), QSize(340, 400), QSize(500, 900) }) {
            // The point is only a wish; the menu may be shifted to fit. QRect::right() is left +
            // width - 1, so a menu ending flush with a 300 wide window has right() 299, which is
            // why the check below is a strict less-than.
            const QRect r
                = ChatPopover::placement(placement.point, placement.edge, ChatPopover::Side::Below, 0, menu, window);
            QCOMPARE(r.size(), menu);
            // Each way it fits, it lies inside; where it cannot, it starts at the window's edge.
            if (menu.width() <= window.width())
                QVERIFY(r.left() >= 0 && r.right() < window.width());
            else
                QCOMPARE(r.left(), 0);
            if (menu.height() <= window.height())
                QVERIFY(r.top() >= 0 && r.bottom() < window.height());
            else
                QCOMPARE(r.top(), 0);
        }
    }

    // The hover bar's more button toggles the menu, a press on the input closes it and a right
    // click opens it afresh. Each closing is awaited before the next step, as openPopover() could
    // otherwise return the old popover.
    void theMenuOpensWhereRightClickedAndASecondMoreClosesIt()
    {
        const QString id = say(Peer, Me, text(QStringLiteral("看看这个")));
        ChatPage* page = openChat();
        CustomTIMUIKitChat* chat = loaded(page, { id });
        QVERIFY(chat);
        auto* row = rowOf(chat, id);
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(row, &enter);
        QVERIFY(row->hoverBar()->isVisible());
        auto* more = row->hoverBar()->findChild<QToolButton*>(QStringLiteral("hover_more"));
        QVERIFY(more);
        QTest::mouseClick(more, Qt::LeftButton);
        ChatPopover* popover = openPopover(m_window.get());
        QVERIFY(popover);
        auto* menu = popover->findChild<ChatMessageMenu*>();
        QVERIFY(menu);
        QCOMPARE(menu->itemIds(),
            QStringList({ "copy", "forward", "multiSelect", "reply", "delete" })); // a peer's: no "撤回"
        QVERIFY(m_window->rect().contains(popover->geometry()));
        // From the hover bar the menu's right edge lies at the tap.
        const QPoint tap = more->mapTo(m_window.get(), more->rect().center());
        // The + 1 turns QRect's inclusive right() into the real edge. A popover 300 wide opened
        // from a tap at x = 120 cannot reach left of the window, so its right edge is at 300
        // instead of 120; std::max covers that case.
        QCOMPARE(popover->geometry().right() + 1, std::max(tap.x(), popover->width()));
        QTest::mouseClick(more, Qt::LeftButton);
        QTRY_VERIFY(!openPopover(m_window.get()));
        QTest::mouseClick(more, Qt::LeftButton);
        QVERIFY(openPopover(m_window.get()));
        // A press elsewhere closes it too.
        QTest::mouseClick(chat->input(), Qt::LeftButton);
        QTRY_VERIFY(!openPopover(m_window.get()));

        // A right click on the message opens it at the click.
        QWidget* content = row->content();
        QContextMenuEvent right(QContextMenuEvent::Mouse, QPoint(4, 4), content->mapToGlobal(QPoint(4, 4)));
        QCoreApplication::sendEvent(row, &right);
        popover = openPopover(m_window.get());
        QVERIFY(popover);
        QVERIFY(m_window->rect().contains(popover->geometry()));
    }

    // The words of a message, its links too, are the message's: a right click
    // on them opens the message menu, not the text's own menu.
    void aRightClickOnTheWordsOrALinkOpensTheMessageMenu_data()
    {
        QTest::addColumn<QString>("words");
        QTest::newRow("a link") << "https://example.com/style";
        QTest::newRow("plain words") << "样片收到了，谢谢";
    }
    void aRightClickOnTheWordsOrALinkOpensTheMessageMenu()
    {
        QFETCH(QString, words);
        const QString id = say(Peer, Me, text(words));
        ChatPage* page = openChat();
        CustomTIMUIKitChat* chat = loaded(page, { id });
        QVERIFY(chat);
        auto* label = rowOf(chat, id)->content()->findChild<QLabel*>(QStringLiteral("bubbleText"));
        QVERIFY(label);
        // Guards the test itself: the link row must really hold an anchor and the plain row must
        // not, or both rows would try the same thing.
        QCOMPARE(label->text().contains(QStringLiteral("<a href")), words.startsWith(QStringLiteral("https")));
        // Six pixels inside the left of the contents and half way down, so that the click falls on
        // the words rather than on the margin.
        const QPoint on(label->contentsRect().left() + 6, label->height() / 2);
        QContextMenuEvent right(QContextMenuEvent::Mouse, on, label->mapToGlobal(on));
        QCoreApplication::sendEvent(label, &right);
        ChatPopover* popover = openPopover(m_window.get());
        QVERIFY(popover);
        QVERIFY(popover->findChild<ChatMessageMenu*>());
        // Gives a menu opened through the event queue the chance to appear before its absence is
        // checked. A QMenu pops up as a window of its own, so it is looked for among the top-level
        // widgets and not in m_window.
        QCoreApplication::processEvents();
        for (QWidget* top : QApplication::topLevelWidgets())
            QVERIFY2(!(qobject_cast<QMenu*>(top) && top->isVisible()), "the text's own menu opened");
    }

    // Tries three ways to a forward: the hover bar, the message menu and openForward() with a
    // selection. The plain message is there for comparison, so a missing forward button is known
    // to come from the poll.
    void aPollOffersNoForward()
    {
        const QString plain = say(Peer, Me, text(QStringLiteral("普通消息")));
        const QString vote = say(Peer, Me, poll());
        ChatPage* page = openChat();
        CustomTIMUIKitChat* chat = loaded(page, { plain, vote });
        QVERIFY(chat);
        auto* voteBar = qobject_cast<CustomMessageHoverBar*>(rowOf(chat, vote)->hoverBar());
        auto* plainBar = qobject_cast<CustomMessageHoverBar*>(rowOf(chat, plain)->hoverBar());
        QVERIFY(voteBar && plainBar);
        QCOMPARE(voteBar->itemIds(), QStringList({ "reaction", "reply", "more" }));
        QCOMPARE(plainBar->itemIds(), QStringList({ "reaction", "reply", "forward", "more" }));
        // Every item but the last is followed by a divider.
        QCOMPARE(voteBar->findChildren<QFrame*>(QStringLiteral("hoverDivider")).size(), 2);

        auto* row = rowOf(chat, vote);
        row->toolTip()->open(QPoint(100, 100), false, false);
        auto* menu = openPopover(m_window.get())->findChild<ChatMessageMenu*>();
        QVERIFY(!menu->itemIds().contains(QStringLiteral("forward")));
        // Nor through multi-select.
        chat->selection()->setActive(true);
        // Poll and plain message are chosen together: one poll is enough to stop the whole
        // forward, with a toast and no popup.
        chat->selection()->add(rowOf(chat, vote)->message());
        chat->selection()->add(rowOf(chat, plain)->message());
        chat->openForward(chat->selection()->selectedOldestFirst(), ChatForwarder::Mode::OneByOne);
        QVERIFY(!chat->forwardPopup());
        QTRY_VERIFY(!m_window->findChildren<Toast*>().isEmpty());
        QCOMPARE(m_window->findChildren<Toast*>().first()->text(), CustomTIMUIKitChat::PollNotForwardedText);
    }

    void aRefusedRecallOrDeleteIsToldInChinese_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("shown");
        QTest::newRow("recall") << "revoke"
                                << "revokeMessage" << CustomTIMUIKitChat::RevokeFailedText;
        QTest::newRow("delete") << "delete"
                                << "deleteMessages" << CustomTIMUIKitChat::DeleteFailedText;
    }

    void aRefusedRecallOrDeleteIsToldInChinese()
    {
        QFETCH(QString, action);
        QFETCH(QString, operation);
        QFETCH(QString, shown);
        const QString id = say(Me, Peer, text(QStringLiteral("发错了")));
        ChatPage* page = openChat();
        CustomTIMUIKitChat* chat = loaded(page, { id });
        QVERIFY(chat);
        // Set only once the chat has loaded, and for the one operation by name. The error has an
        // English text, so the toast comparison below also shows that the view uses its own
        // wording and not the client's.
        m_sdk->injectFailure(
            operation, ChatInjectedFailure { 20016, QStringLiteral("message revoke time limit exceeded"), false });
        rowOf(chat, id)->toolTip()->open(QPoint(200, 100), false, false);
        auto* menu = openPopover(m_window.get())->findChild<ChatMessageMenu*>();
        QVERIFY(menu && menu->itemIds().contains(action));
        menu->trigger(action);
        QTRY_VERIFY(!m_window->findChildren<Toast*>().isEmpty());
        QCOMPARE(m_window->findChildren<Toast*>().first()->text(), shown);
        // The message stays as it was.
        QVERIFY(rowOf(chat, id));
        QCOMPARE(rowOf(chat, id)->message().status, MessageStatus::Sent);
    }

    void aReactionReachesThePeerAndIsTakenBack()
    {
        const QString id = say(Peer, Me, text(QStringLiteral("今天拍得怎么样")));
        ChatPage* page = openChat();
        CustomTIMUIKitChat* chat = loaded(page, { id });
        QVERIFY(chat);
        rowOf(chat, id)->hoverBar()->findChild<QToolButton*>(QStringLiteral("hover_reaction"))->click();
        ChatPopover* popover = openPopover(m_window.get());
        QVERIFY(popover);
        // Opened for reactions, the menu shows the stickers alone.
        QVERIFY(!popover->findChild<QWidget*>(QStringLiteral("menuActions")));
        popover->findChild<QToolButton*>(QStringLiteral("reactionSticker_0"))->click();
        const QString sticker = ChatStickerReaction::reactionID(0);
        QTRY_COMPARE(m_peerSees.count(id, sticker), 1);
        QTRY_VERIFY(!openPopover(m_window.get()));
        // The list under the bubble shows it; a tap on it takes it back.
        ChatReactionPanel* panel = nullptr;
        // The panel is looked up anew on each poll, because the first lookups may come before it
        // exists. The chip's text is the reaction, a space and the count.
        QTRY_VERIFY((panel = rowOf(chat, id)->findChild<ChatReactionPanel*>())
            && panel->chipTexts() == QStringList(sticker + QStringLiteral(" 1")));
        panel->findChild<QToolButton*>(QStringLiteral("reactionChip"))->click();
        // The target is 0 and not -1: the peer has had a notice for this message already, so this
        // waits for one without the reaction.
        QTRY_COMPARE(m_peerSees.count(id, sticker), 0);
        QTRY_VERIFY(rowOf(chat, id)->findChild<ChatReactionPanel*>()->chipTexts().isEmpty());
        // The peer's own reaction shows here as it comes.
        QVERIFY(runTask(m_peer->addMessageReaction(id, QStringLiteral("😎"))).ok());
        QTRY_COMPARE(rowOf(chat, id)->findChild<ChatReactionPanel*>()->chipTexts(), QStringList(QStringLiteral("😎 1")));
    }

    void theReactionListNamesWhoReacted()
    {
        const QString id = say(Peer, Me, text(QStringLiteral("大家觉得呢")));
        QVERIFY(runTask(m_peer->addMessageReaction(id, QStringLiteral("👍"))).ok());
        ChatPage* page = openChat();
        CustomTIMUIKitChat* chat = loaded(page, { id });
        QVERIFY(chat);
        ChatReactionPanel* panel = nullptr;
        QTRY_VERIFY((panel = rowOf(chat, id)->findChild<ChatReactionPanel*>())
            && panel->reactorTexts() == QStringList(QStringLiteral("对方")));
        QVERIFY(runTask(m_sdk->addMessageReaction(id, QStringLiteral("👍"))).ok());
        QTRY_COMPARE(
            rowOf(chat, id)->findChild<ChatReactionPanel*>()->reactorTexts(), QStringList(QStringLiteral("对方、我")));
        QCOMPARE(rowOf(chat, id)->findChild<ChatReactionPanel*>()->chipTexts(), QStringList(QStringLiteral("👍 2")));
        // A tap on a name tells who it was.
        panel = rowOf(chat, id)->findChild<ChatReactionPanel*>();
        // The spy must exist before the signal goes out. Emitting linkActivated stands in for a
        // click on the name, and its href has to equal the value of Peer for the last check to
        // hold.
        QSignalSpy tapped(panel, &ChatReactionPanel::memberTapped);
        auto* names = panel->findChild<QLabel*>(QStringLiteral("reactorNames"));
        QVERIFY(names);
        emit names->linkActivated(QStringLiteral("peer"));
        QCOMPARE(tapped.size(), 1);
        QCOMPARE(tapped.first().first().toString(), Peer);
    }

    // The rows sit on either side of the limit of five attempts. After four failures the fifth
    // attempt succeeds and counts once; five failures use up the limit and nothing is applied. The
    // middle row needs the retries to go on without the page.
    void aRefusedReactionIsRetried_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<bool>("closeTheChat");
        QTest::addColumn<int>("applied");
        QTest::newRow("four failures: applied once") << 4 << false << 1;
        QTest::newRow("four failures, chat closed meanwhile") << 4 << true << 1;
        QTest::newRow("five failures: dropped") << 5 << false << 0;
    }

    void aRefusedReactionIsRetried()
    {
        QFETCH(int, failures);
        QFETCH(bool, closeTheChat);
        QFETCH(int, applied);
        const QString id = say(Peer, Me, text(QStringLiteral("收到请回复")));
        ChatPage* page = openChat();
        CustomTIMUIKitChat* chat = loaded(page, { id });
        QVERIFY(chat);
        m_sdk->injectFailures(QStringLiteral("addMessageReaction"),
            ChatInjectedFailure { 6017, QStringLiteral("busy"), false }, failures);
        // Drops the calls made while the chat loaded, so that operations() counts from the tap on.
        m_sdk->clearCalls();
        rowOf(chat, id)->toolTip()->open(QPoint(200, 100), true, true);
        openPopover(m_window.get())->findChild<QToolButton*>(QStringLiteral("reactionSticker_1"))->click();
        // Deletes the page with the reaction still unsettled, so whatever drives the retries may
        // not hang on the page or its rows.
        if (closeTheChat)
            delete page;
        // Counts calls made, failed ones included. With 4 failures that is min(5, 5) = 5 and with
        // 5 failures min(6, 5) = 5, so only the final total tells the rows apart.
        const auto attempts = [this] { return int(m_sdk->operations().count(QStringLiteral("addMessageReaction"))); };
        QTRY_COMPARE(attempts(), std::min(failures + 1, ChatStickerReaction::Attempts));
        // Nothing more is tried after a success or the fifth attempt.
        QTest::qWait(4 * ChatStickerReaction::AttemptPauseMs);
        QCOMPARE(attempts(), std::min(failures + 1, ChatStickerReaction::Attempts));
        // Asked through the peer's client, so the answer is what the engine holds and not what my
        // client believes.
        const auto on = runTask(m_peer->getMessageReactions(QStringList(id)));
        QVERIFY(on.ok());
        int count = 0;
        // value(0) gives an empty entry if there is no result at all, which leaves count at 0, as
        // the dropped case expects.
        for (const ChatReaction& reaction : on.data.value(0).reactionList)
            count += reaction.reactionID == ChatStickerReaction::reactionID(1) ? reaction.totalUserCount : 0;
        QCOMPARE(count, applied);
    }

    void multiSelectTapsChooseRows()
    {
        const QString first = say(Peer, Me, text(QStringLiteral("第一条")));
        const QString second = say(Peer, Me, text(QStringLiteral("第二条")));
        ChatPage* page = openChat();
        CustomTIMUIKitChat* chat = loaded(page, { first, second });
        QVERIFY(chat);
        QVERIFY(!rowOf(chat, first)->checkBox()->isVisible());
        rowOf(chat, first)->toolTip()->open(QPoint(100, 100), false, false);
        openPopover(m_window.get())->findChild<ChatMessageMenu*>()->trigger(QStringLiteral("multiSelect"));
        QVERIFY(chat->selection()->isActive());
        QVERIFY(chat->multiSelectPanel()->isVisible());
        QVERIFY(!chat->input()->isVisible());
        QVERIFY(rowOf(chat, first)->checkBox()->isVisible());
        QVERIFY(rowOf(chat, first)->checkBox()->isChecked());
        QVERIFY(!rowOf(chat, second)->checkBox()->isChecked());
        // A tap anywhere on a row, its text included, chooses it; a second lets it go.
        QWidget* text = rowOf(chat, second)->content();
        QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(rowOf(chat, second)->checkBox()->isChecked());
        QCOMPARE(chat->selection()->selected().size(), 2);
        QTest::mouseClick(rowOf(chat, first), Qt::LeftButton, {}, QPoint(rowOf(chat, first)->width() / 2, 10));
        QVERIFY(!rowOf(chat, first)->checkBox()->isChecked());
        QCOMPARE(chat->selection()->selected().size(), 1);
        // The hover bar stays away while choosing.
        QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
        QCoreApplication::sendEvent(rowOf(chat, first), &enter);
        QVERIFY(!rowOf(chat, first)->hoverBar()->isVisible());
        chat->multiSelectPanel()->findChild<QPushButton*>(QStringLiteral("cancelMultiSelect"))->click();
        QVERIFY(!chat->selection()->isActive());
        QVERIFY(!rowOf(chat, second)->checkBox()->isVisible());
        QVERIFY(chat->input()->isVisible());
    }

    void forwardingReachesTheTarget_data()
    {
        QTest::addColumn<bool>("merged");
        QTest::newRow("one by one") << false;
        QTest::newRow("merged") << true;
    }

    void forwardingReachesTheTarget()
    {
        QFETCH(bool, merged);
        // Gives me a conversation with Other, which the forward screen can then offer as a target.
        say(Other, Me, text(QStringLiteral("在吗")));
        const QString first = say(Peer, Me, text(QStringLiteral("第一条")));
        const QString second = say(Me, Peer, text(QStringLiteral("第二条")));
        ChatPage* page = openChat();
        CustomTIMUIKitChat* chat = loaded(page, { first, second });
        QVERIFY(chat);
        // Starts on the newer message and adds the older one after it, so the choosing order is
        // the reverse of the sending order. The results below must still be oldest first.
        rowOf(chat, second)->toolTip()->open(QPoint(100, 100), false, false);
        openPopover(m_window.get())->findChild<ChatMessageMenu*>()->trigger(QStringLiteral("multiSelect"));
        QTest::mouseClick(rowOf(chat, first)->content(), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(chat->selection()->selected().size(), 2);
        chat->multiSelectPanel()
            ->findChild<QPushButton*>(merged ? QStringLiteral("forwardMerged") : QStringLiteral("forwardOneByOne"))
            ->click();
        ChatWidePopup* popup = chat->forwardPopup();
        QVERIFY(popup);
        QCOMPARE(popup->size(), QSize(500, 480));
        QVERIFY(!popup->submitButton()->isEnabled());
        auto* screen = popup->findChild<ChatForwardScreen*>();
        QTRY_VERIFY(!screen->conversations().isEmpty());
        screen->setChecked(QStringLiteral("c2c_") + Other, true);
        QVERIFY(popup->submitButton()->isEnabled());
        popup->submitButton()->click();
        QVERIFY(!chat->selection()->isActive());

        // Looks from Other's side. The greeting Other sent is in the same history, so only
        // messages from me are kept; prepend turns newest first into oldest first.
        const auto forwarded = [this] {
            QList<ChatMessage> got;
            for (const ChatMessage& m : historyOf(*m_other, Me)) {
                if (m.sender == Me)
                    got.prepend(m); // oldest first
            }
            return got;
        };
        if (!merged) {
            QTRY_COMPARE(forwarded().size(), 2);
            QCOMPARE(forwarded().at(0).textElem->text, QStringLiteral("第一条"));
            QCOMPARE(forwarded().at(1).textElem->text, QStringLiteral("第二条"));
            QCOMPARE(forwarded().at(1).sender, Me);
        } else {
            QTRY_COMPARE(forwarded().size(), 1);
            const ChatMessage m = forwarded().first();
            QCOMPARE(m.elemType, ElemType::Merger);
            // The title names both sides, and the ids and the summary lines run in parallel: entry
            // 0 of each is the peer's message, entry 1 mine.
            QCOMPARE(m.mergerElem->title, QStringLiteral("我和对方的聊天记录"));
            QCOMPARE(m.mergerElem->messageIDList, QStringList({ first, second }));
            QCOMPARE(m.mergerElem->abstractList,
                QStringList({ QStringLiteral("对方：第一条"), QStringLiteral("我：第二条") }));
        }
    }

    void aHoverReplyInAGroupMentionsTheSender()
    {
        ChatGroupInfo group;
        group.groupID = QStringLiteral("g1");
        group.groupType = GroupType::Work;
        group.groupName = QStringLiteral("小组");
        group.owner = Me;
        QVERIFY(m_service->engine().createGroup(group, { Me, Peer }).ok());
        const auto created = runTask(m_peer->createTextMessage(QStringLiteral("谁来回答")));
        // say() sends to a single user, so the group message is created and sent here by hand,
        // with groupID in place of receiver.
        ChatSendOptions options;
        options.id = created.data.id;
        options.groupID = group.groupID;
        const QString id = runTask(m_peer->sendMessage(options)).data.msgID;
        QVERIFY(!id.isEmpty());
        ChatConversation conversation;
        conversation.conversationID = QStringLiteral("group_g1");
        conversation.type = ConversationType::Group;
        conversation.groupID = group.groupID;
        conversation.showName = group.groupName;
        auto* page = new ChatPage(conversation, m_window.get());
        page->resize(1000, 600);
        page->show();
        CustomTIMUIKitChat* chat = loaded(page, { id });
        QVERIFY(chat);
        rowOf(chat, id)->hoverBar()->findChild<QToolButton*>(QStringLiteral("hover_reply"))->click();
        QVERIFY(chat->repliedMessage());
        QCOMPARE(chat->input()->toPlainText(), QStringLiteral("@对方 "));
    }

    void theHoverBarForwardsOneMessage()
    {
        say(Other, Me, text(QStringLiteral("在吗")));
        const QString id = say(Peer, Me, text(QStringLiteral("转给别人看看")));
        ChatPage* page = openChat();
        CustomTIMUIKitChat* chat = loaded(page, { id });
        QVERIFY(chat);
        // One to one, a reply mentions nobody.
        rowOf(chat, id)->hoverBar()->findChild<QToolButton*>(QStringLiteral("hover_reply"))->click();
        QVERIFY(chat->repliedMessage());
        QCOMPARE(chat->input()->toPlainText(), QString());
        rowOf(chat, id)->hoverBar()->findChild<QToolButton*>(QStringLiteral("hover_forward"))->click();
        ChatWidePopup* popup = chat->forwardPopup();
        QVERIFY(popup);
        QCOMPARE(popup->windowTitle(), QStringLiteral("转发"));
        QCOMPARE(popup->submitButton()->text(), QStringLiteral("发送"));
        // The hover button puts its message into the selection, the same store multi-select uses;
        // the last check sees that it is emptied after sending.
        QCOMPARE(chat->selection()->selected().size(), 1);
        auto* screen = popup->findChild<ChatForwardScreen*>();
        QTRY_VERIFY(!screen->conversations().isEmpty());
        screen->setChecked(QStringLiteral("c2c_") + Other, true);
        popup->submit();
        // Other's own greeting plus the forwarded message make 2. The newest comes first, so
        // first() is the forwarded one.
        QTRY_COMPARE(historyOf(*m_other, Me).size(), 2);
        QCOMPARE(historyOf(*m_other, Me).first().textElem->text, QStringLiteral("转给别人看看"));
        QVERIFY(chat->selection()->selected().isEmpty());
    }
};

KOLVANE_TEST_CLASS(TestChatActions)
#include "test_chat_actions.moc"
