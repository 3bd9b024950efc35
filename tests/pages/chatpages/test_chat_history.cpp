#include "ChatFixture.h"
#include "ChatServiceDouble.h"
#include "SuiteMain.h"
#include "TestTasks.h"
#include "Waits.h"
#include "chat/elements/CustomTIMUIKitTextElem.h"
#include "chat/screens/CustomTIMUIKitHistoryMessageList.h"
#include "main/MyApp.h"
#include "platform/chat/ChatClientManager.h"
#include "platform/chat/ChatInjectedFailure.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/InProcessChatSdk.h"
#include "platform/chat/kit/ChatReadReceiptModel.h"
#include "platform/chat/kit/ChatTimeDividers.h"

#include <QDateTime>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

using namespace kolvane::chat;
using namespace chatfixture;

// The history list over a long conversation: rows exist only near the view,
// and what the reader sees stays in place while pages load and rows come and go.
class TestChatHistory : public QObject {
    Q_OBJECT
    std::unique_ptr<ChatServiceDouble> m_service;
    InProcessChatSdk* m_sdk = nullptr;
    std::unique_ptr<CustomTIMUIKitHistoryMessageList> m_list;

    // The peer says `count` texts, every fifth one long enough to wrap.
    void conversationOf(int count)
    {
        ChatSendOptions options;
        options.receiver = Me;
        for (int i = 0; i < count; ++i) {
            const QString words
                = i % 5 == 0 ? QStringLiteral("长消息 %1 ").arg(i).repeated(30) : QStringLiteral("消息 %1").arg(i);
            QVERIFY(m_service->sendAs(Peer, text(words), options).ok());
        }
        // The new-message notices reach the client before the list exists.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    CustomTIMUIKitHistoryMessageList* openList(const ChatConversation& conversation = withPeer())
    {
        m_list = std::make_unique<CustomTIMUIKitHistoryMessageList>();
        m_list->resize(800, 500);
        m_list->show();
        m_list->open(conversation);
        return m_list.get();
    }

    // The conversation opened with an @-mention of the user in this message.
    CustomTIMUIKitHistoryMessageList* openMentioning(const ChatMessage& mentioned)
    {
        ChatConversation conversation = withPeer();
        conversation.groupAtInfoList.append(ChatGroupAtInfo { mentioned.seq->toLongLong(), AtType::AtMe });
        CustomTIMUIKitHistoryMessageList* list = openList(conversation);
        if (!QTest::qWaitFor([list] { return list->messages().size() == 20 && !list->isLoading(); }, waits::ms(5000)))
            return nullptr;
        return list;
    }

    static bool loadAll(CustomTIMUIKitHistoryMessageList* list)
    {
        if (!QTest::qWaitFor([list] { return !list->isLoading(); }, waits::ms(5000)))
            return false;
        while (list->hasMoreOlder()) {
            list->loadOlder();
            if (!QTest::qWaitFor([list] { return !list->isLoading(); }, waits::ms(5000)))
                return false;
        }
        return true;
    }

    // The whole conversation as the service holds it, newest first.
    QList<ChatMessage> everything(int count)
    {
        ChatHistoryQuery query;
        query.userID = Peer;
        query.count = count;
        const auto all = runTask(m_sdk->getHistoryMessageList(query));
        return all.data;
    }

    static QStringList idsOf(const QList<ChatMessage>& list)
    {
        QStringList ids;
        for (const ChatMessage& m : list)
            ids << m.msgID;
        return ids;
    }

    // The loaded messages are one unbroken stretch of the conversation, in its order.
    static bool isStretchOf(const QList<ChatMessage>& loaded, const QList<ChatMessage>& all)
    {
        const QStringList ids = idsOf(all);
        const qsizetype from = ids.indexOf(loaded.value(0).msgID);
        return from >= 0 && ids.mid(from, loaded.size()) == idsOf(loaded);
    }

    // Jumps to all[index] from a list opened at the newest page: a few older
    // pages do not reach it, so the list loads the stretch round it.
    CustomTIMUIKitHistoryMessageList* openFarBack(const QList<ChatMessage>& all, int index)
    {
        CustomTIMUIKitHistoryMessageList* list = openList();
        if (!QTest::qWaitFor([list] { return list->messages().size() == 20 && !list->isLoading(); }, waits::ms(5000)))
            return nullptr;
        list->jumpTo(all.at(index).msgID);
        if (!QTest::qWaitFor([&] { return shownAt(list, all.at(index).msgID).has_value(); }, waits::ms(5000)))
            return nullptr;
        if (!QTest::qWaitFor([list] { return settled(list); }, waits::ms(5000)))
            return nullptr;
        return list;
    }

    // No load runs and none is due: newer pages load only while the newest
    // loaded row is near the view.
    static bool settled(CustomTIMUIKitHistoryMessageList* list)
    {
        return !list->isLoading()
            && (!list->hasMoreNewer() || list->rows().isEmpty()
                || list->rows().last()->message().msgID != list->messages().first().msgID);
    }

    // The history loads made, by kind: "older page" (40 before the oldest),
    // "round" (the page before a message by id), "from seq", "newer".
    QStringList loadKinds() const
    {
        QStringList kinds;
        for (const ChatRecordedCall& call : m_sdk->calls()) {
            if (call.operation != QStringLiteral("getHistoryMessageList"))
                continue;
            const auto& a = call.arguments;
            if (a.value("direction", -1) == HistoryDirection::Newer)
                kinds << QStringLiteral("newer");
            else if (a.contains("lastMsgSeq") && a["lastMsgSeq"].is_number_integer())
                kinds << QStringLiteral("from seq");
            else if (a.value("count", 0) == 40)
                kinds << QStringLiteral("older page");
            else
                kinds << QStringLiteral("round");
        }
        return kinds;
    }

    static CustomTIMUIKitTextElem* bubbleOf(CustomTIMUIKitHistoryMessageList* list, const QString& msgID)
    {
        for (CustomTIMUIKitHistoryMessageListItem* row : list->rows()) {
            if (row->message().msgID == msgID)
                return row->findChild<CustomTIMUIKitTextElem*>();
        }
        return nullptr;
    }

    static bool inTheMiddle(CustomTIMUIKitHistoryMessageList* list, const QString& msgID)
    {
        const std::optional<int> at = shownAt(list, msgID);
        if (!at)
            return false;
        const int middle = *at + list->entryRect(list->indexOf(msgID)).height() / 2;
        return qAbs(middle - list->viewport()->height() / 2) <= 1;
    }

    // Where the row of this message is in the view, or nothing.
    static std::optional<int> shownAt(CustomTIMUIKitHistoryMessageList* list, const QString& msgID)
    {
        for (CustomTIMUIKitHistoryMessageListItem* row : list->rows()) {
            if (row->message().msgID == msgID)
                return row->mapTo(list->viewport(), QPoint(0, 0)).y();
        }
        return std::nullopt;
    }

    // Every row is within the window round the view, at its entry's place, and
    // every entry in view has its row.
    static void checkWindow(CustomTIMUIKitHistoryMessageList* list)
    {
        const int value = list->verticalScrollBar()->value();
        const int height = list->viewport()->height();
        const QList<ChatMessage> entries = list->entries();
        const QList<CustomTIMUIKitHistoryMessageListItem*> rows = list->rows();
        int row = 0;
        for (int i = 0; i < entries.size(); ++i) {
            const QRect place = list->entryRect(i);
            const bool inView = place.bottom() >= value && place.top() < value + height;
            const bool live = row < rows.size() && rows.at(row)->message() == entries.at(i);
            QVERIFY2(!inView || live, qPrintable(QStringLiteral("entry %1 in view has no row").arg(i)));
            if (!live)
                continue;
            const QRect geometry = rows.at(row)->geometry();
            QCOMPARE(geometry.top(), place.top());
            QCOMPARE(geometry.height(), place.height());
            QVERIFY(place.bottom() >= value - CustomTIMUIKitHistoryMessageList::CacheExtent);
            QVERIFY(place.top() < value + height + CustomTIMUIKitHistoryMessageList::CacheExtent);
            ++row;
        }
        QCOMPARE(row, rows.size());
    }

private Q_SLOTS:
    void init()
    {
        m_service = std::make_unique<ChatServiceDouble>(Key, AppId);
        addUser(*m_service, Me);
        addUser(*m_service, Peer);
        m_sdk = signInAsMe(*m_service);
        QVERIFY(m_sdk);
    }

    void cleanup()
    {
        const bool workEnded = chatfixture::chatWorkEnded(m_list.get());
        m_list.reset();
        m_sdk = nullptr;
        ChatClientManager::resetForTest();
        m_service.reset();
        QVERIFY2(workEnded, "the chats shown were still waiting for their client");
    }

    void rowsExistOnlyNearTheView()
    {
        conversationOf(2000);
        CustomTIMUIKitHistoryMessageList* list = openList();
        QVERIFY(loadAll(list));
        QCOMPARE(list->messages().size(), 2000);
        QScrollBar* bar = list->verticalScrollBar();
        QVERIFY(list->isAtBottom());
        // The newest message is the last row, at the bottom of the view.
        QCOMPARE(list->rows().last()->message().textElem->text, QStringLiteral("消息 1999"));
        checkWindow(list);
        // The window round a 500-pixel view is 3,500 pixels high.
        QVERIFY2(list->rows().size() < 120, qPrintable(QString::number(list->rows().size())));
        for (int value : { bar->maximum() / 2, 0, bar->maximum() / 3, bar->maximum() }) {
            bar->setValue(value);
            QCoreApplication::processEvents();
            checkWindow(list);
            QVERIFY2(list->rows().size() < 120, qPrintable(QString::number(list->rows().size())));
        }
        // Back at the newest end after the whole way, exactly.
        QVERIFY(list->isAtBottom());
        QCOMPARE(list->rows().last()->message().textElem->text, QStringLiteral("消息 1999"));
        const QRect newest = list->rows().last()->geometry();
        QCOMPARE(newest.bottom() - bar->value(), list->viewport()->height() - 8 - 1);
    }

    void theReadersPlaceStaysWhenOlderPagesLoad()
    {
        conversationOf(90);
        CustomTIMUIKitHistoryMessageList* list = openList();
        QTRY_COMPARE(list->messages().size(), 20);
        QTRY_VERIFY(!list->isLoading());
        QScrollBar* bar = list->verticalScrollBar();
        // The reader scrolls up a little way and reads one message.
        bar->setValue(bar->maximum() / 2);
        QCoreApplication::processEvents();
        const QList<ChatMessage> shown = list->messages();
        const QString read = shown.at(10).msgID;
        const std::optional<int> before = shownAt(list, read);
        QVERIFY(before);
        list->loadOlder();
        QTRY_COMPARE(list->messages().size(), 40);
        QCOMPARE(shownAt(list, read), before);
        list->loadOlder();
        QTRY_COMPARE(list->messages().size(), 60);
        QCOMPARE(shownAt(list, read), before);
        // A new message below does not move it either.
        ChatSendOptions options;
        options.receiver = Me;
        QVERIFY(m_service->sendAs(Peer, text(QStringLiteral("新的")), options).ok());
        QTRY_COMPARE(list->messages().size(), 61);
        QCOMPARE(shownAt(list, read), before);
        QVERIFY(!list->isAtBottom());
        // At the newest end, a new message keeps the reader there.
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        QVERIFY(m_service->sendAs(Peer, text(QStringLiteral("又一条")), options).ok());
        QTRY_COMPARE(list->messages().size(), 62);
        QVERIFY(list->isAtBottom());
        QCOMPARE(list->rows().last()->message().textElem->text, QStringLiteral("又一条"));
    }

    void aJumpFarBackMakesTheRowAndBlinks()
    {
        conversationOf(600);
        CustomTIMUIKitHistoryMessageList* list = openList();
        QVERIFY(loadAll(list));
        const QList<ChatMessage> entries = list->entries();
        const QString far = entries.at(entries.size() / 5).msgID; // far back, not at the very top
        QVERIFY(!far.isEmpty());
        QVERIFY(!shownAt(list, far));
        list->jumpTo(far);
        const std::optional<int> at = shownAt(list, far);
        QVERIFY(at);
        // In the middle of the view.
        const int index = list->indexOf(far);
        const int middle = *at + list->entryRect(index).height() / 2;
        QVERIFY2(qAbs(middle - list->viewport()->height() / 2) <= 1, qPrintable(QString::number(middle)));
        checkWindow(list);
        // The newest rows are gone.
        QCOMPARE(shownAt(list, entries.last().msgID), std::nullopt);
        CustomTIMUIKitTextElem* bubble = nullptr;
        for (CustomTIMUIKitHistoryMessageListItem* row : list->rows()) {
            if (row->message().msgID == far)
                bubble = row->findChild<CustomTIMUIKitTextElem*>();
        }
        QVERIFY(bubble);
        QTRY_VERIFY(bubble->isHighlighted());
    }

    void aRowThatGrowsPushesOnlyWhatIsBelowIt()
    {
        conversationOf(80);
        CustomTIMUIKitHistoryMessageList* list = openList();
        QVERIFY(loadAll(list));
        QScrollBar* bar = list->verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        // A row above the view and one in it. The rows round the new place
        // are made as time allows, over some turns of the loop.
        CustomTIMUIKitHistoryMessageListItem* above = nullptr;
        CustomTIMUIKitHistoryMessageListItem* read = nullptr;
        const auto findRows = [&] {
            above = nullptr;
            read = nullptr;
            const QList<CustomTIMUIKitHistoryMessageListItem*> rows = list->rows();
            for (CustomTIMUIKitHistoryMessageListItem* row : rows) {
                const int y = row->mapTo(list->viewport(), QPoint(0, 0)).y();
                if (y + row->height() < 0 && row->message().elemType == ElemType::Text)
                    above = row;
                if (!read && y >= 0 && row->message().elemType == ElemType::Text)
                    read = row;
            }
            return above && read;
        };
        QTRY_VERIFY(findRows());
        const QString readID = read->message().msgID;
        const std::optional<int> before = shownAt(list, readID);
        const int valueBefore = bar->value();
        auto* bubbleText = above->findChild<QLabel*>(QStringLiteral("bubbleText"));
        QVERIFY(bubbleText);
        bubbleText->setText(bubbleText->text() + QStringLiteral("<br>多<br>几<br>行"));
        QTRY_VERIFY(bar->value() > valueBefore);
        QCOMPARE(shownAt(list, readID), before);
        checkWindow(list);
    }

    void theTongueLeadsBackToTheNewest()
    {
        conversationOf(60);
        CustomTIMUIKitHistoryMessageList* list = openList();
        QVERIFY(loadAll(list));
        QToolButton* tongue = list->jumpTongue();
        QVERIFY(tongue->isHidden());
        list->verticalScrollBar()->setValue(0);
        QCoreApplication::processEvents();
        QVERIFY(tongue->isVisible());
        QCOMPARE(tongue->text(), QStringLiteral("回到最新位置"));
        ChatSendOptions options;
        options.receiver = Me;
        QVERIFY(m_service->sendAs(Peer, text(QStringLiteral("新来的")), options).ok());
        QTRY_COMPARE(tongue->text(), QStringLiteral("1条新消息"));
        tongue->click();
        QVERIFY(list->isAtBottom());
        QVERIFY(tongue->isHidden());
        QCOMPARE(list->rows().last()->message().textElem->text, QStringLiteral("新来的"));
    }

    // At the end of the list the tongue stands below the last message, not over it.
    void theTongueCoversNoMessageAtTheEnd()
    {
        conversationOf(60);
        const QList<ChatMessage> all = everything(60);
        CustomTIMUIKitHistoryMessageList* list = openMentioning(all.at(50));
        QVERIFY(list);
        QToolButton* tongue = list->jumpTongue();
        QTRY_VERIFY(tongue->isVisible());
        QCOMPARE(tongue->text(), QStringLiteral("有人@我"));
        QTRY_VERIFY(list->isAtBottom());
        const auto lastRowBottom = [list] {
            CustomTIMUIKitHistoryMessageListItem* last = list->rows().last();
            return last->mapTo(list->viewport(), QPoint(0, last->height())).y();
        };
        QCOMPARE(list->rows().last()->message().msgID, all.first().msgID);
        QVERIFY2(lastRowBottom() <= tongue->geometry().top(),
            qPrintable(QStringLiteral("%1 > %2").arg(lastRowBottom()).arg(tongue->geometry().top())));
        QVERIFY(lastRowBottom() > tongue->geometry().top() - 20);
        // Visited and back at the newest: no tongue, and the list ends at the view's bottom again.
        tongue->click();
        QTRY_VERIFY(shownAt(list, all.at(50).msgID).has_value());
        QCOMPARE(tongue->text(), QStringLiteral("回到最新位置"));
        tongue->click();
        QTRY_VERIFY(tongue->isHidden());
        QVERIFY(list->isAtBottom());
        QCOMPARE(list->rows().last()->message().msgID, all.first().msgID);
        QVERIFY(lastRowBottom() > list->viewport()->height() - 20);
        QVERIFY(lastRowBottom() <= list->viewport()->height());
    }

    void theTongueJumpsToAMentionThroughOlderPages()
    {
        conversationOf(90);
        ChatHistoryQuery query;
        query.userID = Peer;
        query.count = 90;
        const auto all = runTask(m_sdk->getHistoryMessageList(query));
        QVERIFY(all.ok());
        QCOMPARE(all.data.size(), 90);
        const ChatMessage mentioned = all.data.at(85); // newest first: among the oldest
        QVERIFY(mentioned.seq);
        CustomTIMUIKitHistoryMessageList* list = openMentioning(mentioned);
        QVERIFY(list);
        QToolButton* tongue = list->jumpTongue();
        QVERIFY(tongue->isVisible());
        QCOMPARE(tongue->text(), QStringLiteral("有人@我"));
        m_sdk->clearCalls();
        tongue->click();
        // 20 loaded: two pages of 40 reach it.
        QTRY_VERIFY(shownAt(list, mentioned.msgID).has_value());
        QCOMPARE(m_sdk->operations().count(QStringLiteral("getHistoryMessageList")), 2);
        CustomTIMUIKitTextElem* bubble = nullptr;
        for (CustomTIMUIKitHistoryMessageListItem* row : list->rows()) {
            if (row->message().msgID == mentioned.msgID)
                bubble = row->findChild<CustomTIMUIKitTextElem*>();
        }
        QVERIFY(bubble);
        QTRY_VERIFY(bubble->isHighlighted());
        // Visited: the tongue now leads back to the newest messages.
        QCOMPARE(tongue->text(), QStringLiteral("回到最新位置"));
    }

    void scrollingToTheOldestLoadsOncePerWindow()
    {
        conversationOf(90);
        CustomTIMUIKitHistoryMessageList* list = openList();
        QTRY_COMPARE(list->messages().size(), 20);
        QTRY_VERIFY(!list->isLoading());
        QScrollBar* bar = list->verticalScrollBar();
        QVERIFY(bar->maximum() > 10);
        m_sdk->clearCalls();
        // The reader scrolls up to the oldest row, and on.
        for (int i = 0; i < 5; ++i)
            bar->triggerAction(QAbstractSlider::SliderToMinimum);
        QVERIFY(list->isLoading());
        QVERIFY(list->findChild<QLabel*>(QStringLiteral("loadingDots"))->isVisible());
        QTRY_COMPARE(list->messages().size(), 40);
        QCOMPARE(m_sdk->operations().count(QStringLiteral("getHistoryMessageList")), 1);
        QVERIFY(!list->findChild<QLabel*>(QStringLiteral("loadingDots"))->isVisible());
        // Nothing newer to load: the list opened at the newest message.
        QCOMPARE(list->newerCount(), 0);
        QVERIFY(list->reachesNewest());
    }

    void aMentionFarBackLoadsTheStretchRoundIt()
    {
        conversationOf(600);
        const QList<ChatMessage> all = everything(600);
        const ChatMessage mentioned = all.at(400);
        QVERIFY(mentioned.seq);
        CustomTIMUIKitHistoryMessageList* list = openMentioning(mentioned);
        QVERIFY(list);
        m_sdk->clearCalls();
        list->jumpTongue()->click();
        QTRY_VERIFY(shownAt(list, mentioned.msgID).has_value());
        // Three older pages of 40, then the stretch from its sequence number on
        // both sides of it, not the 260 messages between.
        const QStringList kinds = loadKinds();
        QCOMPARE(kinds.mid(0, 5), QStringList({ "older page", "older page", "older page", "from seq", "newer" }));
        for (const ChatRecordedCall& call : m_sdk->calls()) {
            if (call.arguments.contains("lastMsgSeq") && call.arguments["lastMsgSeq"].is_number_integer())
                QCOMPARE(call.arguments["lastMsgSeq"].get<qint64>(), mentioned.seq->toLongLong());
        }
        QVERIFY(list->messages().size() < 200);
        QVERIFY(isStretchOf(list->messages(), all));
        QVERIFY(list->newerCount() > 0);
        QVERIFY(!list->reachesNewest());
        QVERIFY(inTheMiddle(list, mentioned.msgID));
        QVERIFY(bubbleOf(list, mentioned.msgID));
        QTRY_VERIFY(bubbleOf(list, mentioned.msgID)->isHighlighted());
        // The newest messages are not loaded: the tongue leads there.
        QCOMPARE(list->jumpTongue()->text(), QStringLiteral("回到最新位置"));
        checkWindow(list);
    }

    void theNewerPartLoadsDownToTheNewest()
    {
        conversationOf(300);
        const QList<ChatMessage> all = everything(300);
        CustomTIMUIKitHistoryMessageList* list = openFarBack(all, 250);
        QVERIFY(list);
        QTRY_VERIFY(!list->isLoading());
        QScrollBar* bar = list->verticalScrollBar();
        // A newer page comes in below the reader, who stays where they read.
        const int before = list->messages().size();
        const QString read = all.at(250).msgID;
        const std::optional<int> place = shownAt(list, read);
        QVERIFY(list->hasMoreNewer());
        list->loadNewer();
        QVERIFY(list->isLoading());
        QTRY_VERIFY(list->messages().size() > before);
        QCOMPARE(shownAt(list, read), place);
        // Scrolling down loads the rest, a page at a time, up to the newest.
        for (int step = 0; step < 40 && !list->reachesNewest(); ++step) {
            const qsizetype had = list->messages().size();
            bar->setValue(bar->maximum());
            QTRY_VERIFY(list->messages().size() > had || list->reachesNewest());
        }
        QVERIFY(list->reachesNewest());
        QVERIFY(!list->hasMoreNewer());
        QVERIFY(isStretchOf(list->messages(), all));
        QCOMPARE(list->messages().first().msgID, all.first().msgID);
        QCOMPARE(list->newerCount(), 250);
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        QVERIFY(list->isAtBottom());
        QCOMPARE(list->rows().last()->message().msgID, all.first().msgID);
        checkWindow(list);
        // At the newest end now, a new message shows there.
        ChatSendOptions options;
        options.receiver = Me;
        QVERIFY(m_service->sendAs(Peer, text(QStringLiteral("刚到的")), options).ok());
        QTRY_COMPARE(list->rows().last()->message().textElem->text, QStringLiteral("刚到的"));
        QVERIFY(list->isAtBottom());
    }

    void aJumpReachesItsRowWithANonEmptyNewerPart_data()
    {
        QTest::addColumn<int>("target"); // position in the conversation, newest first
        QTest::addColumn<QStringList>("loads"); // the history loads of the jump
        // The stretch round 300 holds 280 (or newer, as it loaded on) to 320.
        // With messages missing below it, one not loaded may lie on either
        // side: the stretch round it comes in its place.
        QTest::newRow("in the newer part") << 290 << QStringList();
        QTest::newRow("in the older part") << 315 << QStringList();
        QTest::newRow("older than the stretch") << 350 << QStringList({ "round", "newer" });
        QTest::newRow("newer than the stretch") << 100 << QStringList({ "round", "newer" });
    }
    void aJumpReachesItsRowWithANonEmptyNewerPart()
    {
        QFETCH(int, target);
        QFETCH(QStringList, loads);
        conversationOf(400);
        const QList<ChatMessage> all = everything(400);
        CustomTIMUIKitHistoryMessageList* list = openFarBack(all, 300);
        QVERIFY(list);
        QTRY_VERIFY(!list->isLoading());
        QVERIFY(list->newerCount() > 0);
        const QString targetID = all.at(target).msgID;
        m_sdk->clearCalls();
        list->jumpTo(targetID);
        QTRY_VERIFY(inTheMiddle(list, targetID));
        // Newer pages may follow while the newest loaded row is near.
        const QStringList kinds = loadKinds();
        QCOMPARE(kinds.mid(0, loads.size()), loads);
        for (const QString& kind : kinds.mid(loads.size()))
            QCOMPARE(kind, QStringLiteral("newer"));
        QVERIFY(bubbleOf(list, targetID));
        QTRY_VERIFY(bubbleOf(list, targetID)->isHighlighted());
        QVERIFY(isStretchOf(list->messages(), all));
        checkWindow(list);
    }

    void aFailedNewerLoadIsTriedAgain()
    {
        conversationOf(200);
        const QList<ChatMessage> all = everything(200);
        CustomTIMUIKitHistoryMessageList* list = openFarBack(all, 150);
        QVERIFY(list);
        ChatInjectedFailure failure;
        failure.code = 6012;
        failure.desc = QStringLiteral("超时");
        m_sdk->injectFailure(QStringLiteral("getHistoryMessageList"), failure);
        QTRY_VERIFY(!list->isLoading());
        const QStringList loaded = idsOf(list->messages());
        list->loadNewer();
        QTRY_VERIFY(!list->isLoading());
        QCOMPARE(idsOf(list->messages()), loaded);
        // One failure does not end the newer messages.
        QVERIFY(list->hasMoreNewer());
        QVERIFY(!list->reachesNewest());
        m_sdk->clearFailures();
        list->loadNewer();
        QTRY_VERIFY(list->messages().size() > loaded.size());
        QVERIFY(isStretchOf(list->messages(), all));
    }

    void messagesBelowTheGapWaitForTheNewest()
    {
        conversationOf(200);
        const QList<ChatMessage> all = everything(200);
        CustomTIMUIKitHistoryMessageList* list = openFarBack(all, 150);
        QVERIFY(list);
        QTRY_VERIFY(!list->isLoading());
        ChatSendOptions options;
        options.receiver = Me;
        QVERIFY(m_service->sendAs(Peer, text(QStringLiteral("新来的")), options).ok());
        QTRY_COMPARE(list->jumpTongue()->text(), QStringLiteral("1条新消息"));
        // Not put after the stretch, where messages are missing between.
        for (const ChatMessage& m : list->messages())
            QVERIFY(!m.textElem || m.textElem->text != QStringLiteral("新来的"));
        list->jumpTongue()->click();
        QTRY_COMPARE(list->messages().size(), 20);
        QTRY_VERIFY(!list->isLoading());
        QVERIFY(list->reachesNewest());
        QCOMPARE(list->newerCount(), 0);
        QVERIFY(list->isAtBottom());
        QCOMPARE(list->rows().last()->message().textElem->text, QStringLiteral("新来的"));
        // A message of this device sent from a stretch goes below the newest page.
        list->jumpTo(all.at(150).msgID);
        QTRY_VERIFY(shownAt(list, all.at(150).msgID).has_value());
        QVERIFY(!list->reachesNewest());
        ChatMessage mine = text(QStringLiteral("我发的"));
        mine.id = QStringLiteral("local-1");
        mine.isSelf = true;
        mine.status = MessageStatus::Sending;
        mine.timestamp = QDateTime::currentSecsSinceEpoch();
        list->upsert(mine);
        QTRY_COMPARE(list->messages().size(), 21);
        QTRY_VERIFY(!list->isLoading());
        QCOMPARE(list->messages().first().id, QStringLiteral("local-1"));
        QCOMPARE(list->messages().at(1).textElem->text, QStringLiteral("新来的"));
        QVERIFY(list->isAtBottom());
    }

    // Loading starts within 10 pixels of the top: the message read there stays
    // put while the page comes in above it, though the time divider above it
    // goes (the new page's messages are minutes from it), and the dots take
    // their own band rather than a row's place.
    void theTopMessageStaysWhileAPageLoadsAbove_data()
    {
        QTest::addColumn<int>("startAt");
        QTest::newRow("at the very top") << 0;
        QTest::newRow("within 10 px of it") << 6;
    }
    void theTopMessageStaysWhileAPageLoadsAbove()
    {
        QFETCH(int, startAt);
        conversationOf(90);
        CustomTIMUIKitHistoryMessageList* list = openList();
        QTRY_COMPARE(list->messages().size(), 20);
        QTRY_VERIFY(!list->isLoading());
        QScrollBar* bar = list->verticalScrollBar();
        m_sdk->clearCalls();
        bar->setSliderPosition(startAt);
        QVERIFY(list->isLoading());
        QString top;
        for (CustomTIMUIKitHistoryMessageListItem* row : list->rows()) {
            const int y = row->mapTo(list->viewport(), QPoint(0, 0)).y();
            if (y + row->height() > 0 && row->message().elemType == ElemType::Text) {
                top = row->message().msgID;
                break;
            }
        }
        QVERIFY(!top.isEmpty());
        const std::optional<int> before = shownAt(list, top);
        auto* dots = list->findChild<QLabel*>(QStringLiteral("loadingDots"));
        QVERIFY(dots->isVisible());
        const QRect dotsPlace(dots->mapTo(list->viewport(), QPoint(0, 0)), dots->size());
        for (CustomTIMUIKitHistoryMessageListItem* row : list->rows()) {
            const QRect place(row->mapTo(list->viewport(), QPoint(0, 0)), row->size());
            QVERIFY2(!place.intersects(dotsPlace), qPrintable(row->message().msgID));
        }
        QTRY_COMPARE(list->messages().size(), 40);
        QCOMPARE(m_sdk->operations().count(QStringLiteral("getHistoryMessageList")), 1);
        const std::optional<int> after = shownAt(list, top);
        QVERIFY(before && after);
        QVERIFY2(qAbs(*after - *before) <= 1, qPrintable(QStringLiteral("%1 -> %2").arg(*before).arg(*after)));
        checkWindow(list);
    }

    // An older page's messages get their time dividers as if the whole
    // history had come at once: the divider above the message that was the
    // oldest goes when the page's newest is within five minutes of it, and
    // stays when it is not.
    void olderPagesJoinWithTheTimeDividersOfTheWhole()
    {
        // Sent oldest first, 10 s apart, but 300 s before the newest of the
        // oldest page's neighbours, 301 s at the next page boundary and a
        // long pause inside the middle page.
        const auto clock = std::make_shared<qint64>(QDateTime::currentMSecsSinceEpoch());
        m_service->engine().setClock([clock] { return *clock; });
        ChatSendOptions options;
        options.receiver = Me;
        for (int i = 0; i < 60; ++i) {
            *clock += (i == 20 ? 300 : i == 40 ? 301 : i == 30 ? 1000 : 10) * 1000;
            QVERIFY(m_service->sendAs(Peer, text(QStringLiteral("消息 %1").arg(i)), options).ok());
        }
        QCoreApplication::processEvents();
        CustomTIMUIKitHistoryMessageList* list = openList();
        QTRY_COMPARE(list->messages().size(), 20);
        QVERIFY(loadAll(list));
        QCOMPARE(list->messages().size(), 60);
        QStringList whole;
        for (const ChatMessage& entry : ChatTimeDividers::insert(list->messages()))
            whole.prepend(entry.msgID);
        QStringList shown;
        for (const ChatMessage& entry : list->entries())
            shown << entry.msgID;
        QCOMPARE(shown, whole);
        const auto dividerAbove = [&](int i) {
            const int index = list->indexOf(list->messages().at(59 - i).msgID);
            return index > 0 && list->entries().at(index - 1).elemType == ElemType::TimeDivider;
        };
        QVERIFY(!dividerAbove(20));
        QVERIFY(dividerAbove(40));
        QVERIFY(dividerAbove(30));
        QVERIFY(dividerAbove(0));
        checkWindow(list);
    }

    // Opened with unread messages, the list shows "以下为未读消息" above the
    // oldest of them, between its two lines, once the pages loaded reach it;
    // messages that come later do not move it.
    void theUnreadDividerStandsAboveTheFirstUnread_data()
    {
        QTest::addColumn<int>("unread");
        QTest::addColumn<int>("olderPages"); // loaded before it shows
        // A message the page does not show comes before the older page.
        QTest::addColumn<bool>("hiddenComes");
        QTest::newRow("in the newest page") << 5 << 0 << false;
        QTest::newRow("the whole newest page") << 20 << 0 << false;
        QTest::newRow("below the newest page") << 25 << 1 << false;
        QTest::newRow("below it, a hidden message came") << 25 << 1 << true;
    }
    void theUnreadDividerStandsAboveTheFirstUnread()
    {
        QFETCH(int, unread);
        QFETCH(int, olderPages);
        QFETCH(bool, hiddenComes);
        conversationOf(60);
        const QList<ChatMessage> all = everything(60);
        ChatConversation conversation = withPeer();
        conversation.unreadCount = unread;
        const QString hidden = QStringLiteral("不显示的消息");
        m_list = std::make_unique<CustomTIMUIKitHistoryMessageList>();
        m_list->setHooks({ {}, [hidden](const ChatMessage& m) { return !m.textElem || m.textElem->text != hidden; } });
        m_list->resize(800, 500);
        m_list->show();
        m_list->open(conversation);
        CustomTIMUIKitHistoryMessageList* list = m_list.get();
        QTRY_COMPARE(list->messages().size(), 20);
        QTRY_VERIFY(!list->isLoading());
        if (hiddenComes) {
            QSignalSpy received(list, &CustomTIMUIKitHistoryMessageList::changed);
            ChatSendOptions options;
            options.receiver = Me;
            QVERIFY(m_service->sendAs(Peer, text(hidden), options).ok());
            QTRY_VERIFY(!received.isEmpty());
            QCOMPARE(list->messages().size(), 20);
        }
        const auto dividerIndex = [list] { return list->indexOf(CustomTIMUIKitHistoryMessageList::UnreadDividerID); };
        for (int page = 0; page < olderPages; ++page) {
            QCOMPARE(dividerIndex(), -1);
            const qsizetype had = list->messages().size();
            list->loadOlder();
            QTRY_VERIFY(list->messages().size() > had);
            QTRY_VERIFY(!list->isLoading());
        }
        const QString firstUnread = all.at(unread - 1).msgID;
        QVERIFY(dividerIndex() >= 0);
        QCOMPARE(list->entries().at(dividerIndex() + 1).msgID, firstUnread);
        int dividers = 0;
        for (const ChatMessage& entry : list->entries())
            dividers += entry.elemType == ElemType::UnreadDivider ? 1 : 0;
        QCOMPARE(dividers, 1);

        list->scrollToIndex(dividerIndex());
        CustomTIMUIKitHistoryMessageListItem* row = nullptr;
        for (CustomTIMUIKitHistoryMessageListItem* shown : list->rows()) {
            if (shown->message().elemType == ElemType::UnreadDivider)
                row = shown;
        }
        QVERIFY(row);
        auto* words = row->findChild<QLabel*>(QStringLiteral("unreadDividerText"));
        QVERIFY(words);
        QCOMPARE(words->text(), QStringLiteral("以下为未读消息"));
        const QList<QWidget*> lines = row->findChildren<QWidget*>(QStringLiteral("unreadDividerLine"));
        QCOMPARE(lines.size(), 2);
        QWidget* left = lines.at(0)->x() < lines.at(1)->x() ? lines.at(0) : lines.at(1);
        QWidget* right = left == lines.at(0) ? lines.at(1) : lines.at(0);
        for (QWidget* line : { left, right })
            QCOMPARE(line->size(), QSize(100, 1));
        QCOMPARE(words->x() - (left->geometry().right() + 1), 20);
        QCOMPARE(right->x() - (words->geometry().right() + 1), 20);
        // Centred in the row.
        QVERIFY(qAbs(left->mapTo(row, QPoint(0, 0)).x() - (row->width() - right->mapTo(row, QPoint(100, 0)).x())) <= 1);

        ChatSendOptions options;
        options.receiver = Me;
        QVERIFY(m_service->sendAs(Peer, text(QStringLiteral("后来的")), options).ok());
        QTRY_COMPARE(list->messages().first().textElem->text, QStringLiteral("后来的"));
        QCOMPARE(list->entries().at(dividerIndex() + 1).msgID, firstUnread);
    }

    void nothingUnreadShowsNoDivider()
    {
        conversationOf(30);
        CustomTIMUIKitHistoryMessageList* list = openList();
        QTRY_COMPARE(list->messages().size(), 20);
        QTRY_VERIFY(!list->isLoading());
        QCOMPARE(list->indexOf(CustomTIMUIKitHistoryMessageList::UnreadDividerID), -1);
    }

    // Under the app's style sheet, at the conversations page's chat pane and
    // at the chat page's width in a 1000 x 600 window: every bubble keeps to
    // its row, its words wrap inside it and are shown whole, and the marks
    // beside the user's own messages stand next to their bubble.
    void bubblesKeepToTheirRowAndMarksStandBeside_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("the conversations page's chat pane") << 1000 - 220 - 1 - 300 - 1;
        QTest::newRow("the chat page") << 1000 - 220;
    }
    void bubblesKeepToTheirRowAndMarksStandBeside()
    {
        QFETCH(int, width);
        const QString longWords = QStringLiteral("以上是我想要的风格，请参考一下，细节我们周末再当面聊。").repeated(3)
            + QStringLiteral(" https://example.com/style/reference-board");
        ChatSendOptions options;
        options.receiver = Me;
        QVERIFY(m_service->sendAs(Peer, text(longWords), options).ok());
        QVERIFY(m_service->sendAs(Peer, text(QStringLiteral("好的")), options).ok());
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();

        MyApp root(nullptr, AppTheme::Appearance::Dark);
        root.resize(1000, 600);
        auto* list = new CustomTIMUIKitHistoryMessageList(&root);
        CustomTIMUIKitHistoryMessageListItem::Environment env;
        env.showReadState = true;
        env.avatarBuilder = [](const ChatMessage&) {
            auto* avatar = new QWidget;
            avatar->setFixedSize(36, 36);
            return avatar;
        };
        list->setEnvironment(env);
        list->setGeometry(0, 40, width, 520);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        list->open(withPeer());
        QTRY_COMPARE(list->messages().size(), 2);
        QTRY_VERIFY(!list->isLoading());
        const qint64 now = QDateTime::currentSecsSinceEpoch();
        ChatMessage sent = text(longWords);
        sent.id = QStringLiteral("local-sent");
        sent.msgID = QStringLiteral("sent-1");
        sent.isSelf = true;
        sent.status = MessageStatus::Sent;
        sent.timestamp = now;
        list->upsert(sent);
        ChatMessage failed = text(QStringLiteral("没发出去"));
        failed.id = QStringLiteral("local-failed");
        failed.isSelf = true;
        failed.status = MessageStatus::Failed;
        failed.timestamp = now;
        list->upsert(failed);
        QTRY_COMPARE(list->messages().size(), 4);
        QCoreApplication::processEvents();

        int bubbles = 0;
        int marks = 0;
        QWidget* viewport = list->viewport();
        for (CustomTIMUIKitHistoryMessageListItem* row : list->rows()) {
            auto* bubble = row->findChild<CustomTIMUIKitTextElem*>();
            if (!bubble)
                continue;
            ++bubbles;
            const QRect place(bubble->mapTo(viewport, QPoint(0, 0)), bubble->size());
            QVERIFY2(place.left() >= 0 && place.right() < viewport->width(),
                qPrintable(QStringLiteral("%1: %2..%3 of %4")
                               .arg(row->message().msgID)
                               .arg(place.left())
                               .arg(place.right())
                               .arg(viewport->width())));
            const int share = qRound(viewport->width() * CustomTIMUIKitHistoryMessageListItem::ContentShare);
            QVERIFY(place.width() <= share);
            // The hidden hover bar takes none of the room: a long text of the
            // peer's (no marks beside it) fills its share of the row.
            if (bubble->text() == longWords && !row->message().isSelf.value_or(true))
                QVERIFY2(
                    place.width() >= share - 2, qPrintable(QStringLiteral("%1 of %2").arg(place.width()).arg(share)));
            auto* words = bubble->findChild<QLabel*>(QStringLiteral("bubbleText"));
            const QRect wordsPlace(words->mapTo(bubble, QPoint(0, 0)), words->size());
            QVERIFY(bubble->rect().contains(wordsPlace));
            // Wrapped inside it, every line whole.
            QVERIFY(words->height() >= words->heightForWidth(words->width()));
            if (bubble->text() == longWords)
                QVERIFY(words->height() > 2 * words->fontMetrics().height());
            // The mark beside the user's own message stands next to it.
            for (const char* name : { "readState", "sendFailed" }) {
                auto* mark = row->findChild<QWidget*>(QString::fromLatin1(name));
                if (!mark)
                    continue;
                ++marks;
                const int gap = place.left() - (mark->mapTo(viewport, QPoint(mark->width(), 0)).x());
                QVERIFY2(gap >= 0 && gap <= 10, qPrintable(QStringLiteral("%1: %2 px").arg(name).arg(gap)));
            }
        }
        QCOMPARE(bubbles, 4);
        QCOMPARE(marks, 2);
    }

    void groupReadCountsFollowTheMembers()
    {
        const QString third = QStringLiteral("third");
        ChatUserInfo user;
        user.userID = third;
        m_service->engine().addUser(user);
        ChatGroupInfo info;
        info.groupID = QStringLiteral("@KWDX#7");
        info.groupType = GroupType::Work;
        info.groupName = QStringLiteral("订单 7");
        info.owner = Me;
        QVERIFY(m_service->engine().createGroup(info, { Me, Peer, third }).ok());
        ChatConversation group;
        group.conversationID = QStringLiteral("group_") + info.groupID;
        group.type = ConversationType::Group;
        group.groupID = info.groupID;
        // The user's message asks for receipts; the peer's too.
        const auto created = runTask(m_sdk->createTextMessage(QStringLiteral("都看到了吗")));
        QVERIFY(created.ok());
        ChatSendOptions mine;
        mine.id = created.data.id;
        mine.groupID = info.groupID;
        mine.needReadReceipt = true;
        const auto sent = runTask(m_sdk->sendMessage(mine));
        QVERIFY(sent.ok());
        ChatSendOptions theirs;
        theirs.groupID = info.groupID;
        theirs.needReadReceipt = true;
        const auto asked = m_service->sendAs(Peer, text(QStringLiteral("收到请回复")), theirs);
        QVERIFY(asked.ok());
        InProcessChatSdk peer(m_service->engine());
        QVERIFY(runTask(peer.initSdk(AppId, nullptr)).ok());
        QVERIFY(runTask(peer.login(Peer, m_service->signatureFor(Peer))).ok());
        const auto peerReadCount = [&peer, &asked] {
            const auto receipts = runTask(peer.getMessageReadReceipts({ asked.data.msgID }));
            return receipts.ok() && receipts.data.size() == 1 ? receipts.data.first().readCount : -1;
        };

        // Read states off: no count shows, and the user's reading is not told.
        ChatReadReceiptModel receipts;
        CustomTIMUIKitHistoryMessageListItem::Environment env;
        env.receipts = &receipts;
        const auto openGroup = [&] {
            m_list = std::make_unique<CustomTIMUIKitHistoryMessageList>();
            m_list->setEnvironment(env);
            m_list->resize(800, 500);
            m_list->show();
            m_list->open(group);
        };
        openGroup();
        QTRY_COMPARE(m_list->messages().size(), 2);
        QTRY_VERIFY(!m_list->isLoading());
        QVERIFY(!m_list->findChild<QLabel*>(QStringLiteral("groupReadState")));
        QCOMPARE(peerReadCount(), 0);

        env.showReadState = true;
        openGroup();
        QTRY_COMPARE(m_list->messages().size(), 2);
        // Only beside the user's own message.
        QTRY_COMPARE(m_list->findChildren<QLabel*>(QStringLiteral("groupReadState")).size(), 1);
        const auto state = [this] {
            const auto labels = m_list->findChildren<QLabel*>(QStringLiteral("groupReadState"));
            return labels.size() == 1 ? labels.first()->text() : QString();
        };
        QTRY_COMPARE(state(), QStringLiteral("未读"));
        // Shown: the peer's sender learns the user read it, once.
        QTRY_COMPARE(peerReadCount(), 1);
        // The members read it one after the other.
        QVERIFY(runTask(peer.sendMessageReadReceipts({ sent.data.msgID })).ok());
        QTRY_COMPARE(state(), QStringLiteral("1人已读"));
        InProcessChatSdk last(m_service->engine());
        QVERIFY(runTask(last.initSdk(AppId, nullptr)).ok());
        QVERIFY(runTask(last.login(third, m_service->signatureFor(third))).ok());
        QVERIFY(runTask(last.sendMessageReadReceipts({ sent.data.msgID })).ok());
        QTRY_COMPARE(state(), QStringLiteral("全部已读"));
        QCOMPARE(peerReadCount(), 1);
    }
};

KOLVANE_TEST_CLASS(TestChatHistory)
#include "test_chat_history.moc"
