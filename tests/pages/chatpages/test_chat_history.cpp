#include "ChatServiceDouble.h"
#include "SuiteMain.h"
#include "TestTasks.h"
#include "platform/chat/ChatClientManager.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/InProcessChatSdk.h"
#include "utils/tximUtils/custom_ui/CustomTIMUIKitHistoryMessageList.h"
#include "utils/tximUtils/custom_ui/CustomTIMUIKitTextElem.h"

#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace kolvane::chat;

namespace {
const QByteArray Key = "chat-history-test-key";
constexpr qint64 AppId = 1400000001;
const QString Me = QStringLiteral("me");
const QString Peer = QStringLiteral("peer");

ChatMessage text(const QString& words)
{
    ChatMessage m;
    m.elemType = ElemType::Text;
    m.textElem = ChatTextElem { words };
    return m;
}

ChatConversation withPeer()
{
    ChatConversation c;
    c.conversationID = QStringLiteral("c2c_") + Peer;
    c.type = ConversationType::C2C;
    c.userID = Peer;
    return c;
}
} // namespace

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

    CustomTIMUIKitHistoryMessageList* openList()
    {
        m_list = std::make_unique<CustomTIMUIKitHistoryMessageList>();
        m_list->resize(800, 500);
        m_list->show();
        m_list->open(withPeer());
        return m_list.get();
    }

    static bool loadAll(CustomTIMUIKitHistoryMessageList* list)
    {
        if (!QTest::qWaitFor([list] { return !list->isLoading(); }, 5000))
            return false;
        while (list->hasMoreOlder()) {
            list->loadOlder();
            if (!QTest::qWaitFor([list] { return !list->isLoading(); }, 5000))
                return false;
        }
        return true;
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
        ChatUserInfo me;
        me.userID = Me;
        m_service->engine().addUser(me);
        ChatUserInfo peer;
        peer.userID = Peer;
        m_service->engine().addUser(peer);
        auto sdk = std::make_unique<InProcessChatSdk>(m_service->engine());
        m_sdk = sdk.get();
        ChatClientManager::instance().install(std::move(sdk));
        QVERIFY(runTask(m_sdk->initSdk(AppId, nullptr)).ok());
        QVERIFY(runTask(m_sdk->login(Me, m_service->signatureFor(Me))).ok());
    }

    void cleanup()
    {
        m_list.reset();
        m_sdk = nullptr;
        ChatClientManager::resetForTest();
        m_service.reset();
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
        QCoreApplication::processEvents();
        const QList<CustomTIMUIKitHistoryMessageListItem*> rows = list->rows();
        // A row above the view and one in it.
        CustomTIMUIKitHistoryMessageListItem* above = nullptr;
        CustomTIMUIKitHistoryMessageListItem* read = nullptr;
        for (CustomTIMUIKitHistoryMessageListItem* row : rows) {
            const int y = row->mapTo(list->viewport(), QPoint(0, 0)).y();
            if (y + row->height() < 0 && row->message().elemType == ElemType::Text)
                above = row;
            if (!read && y >= 0 && row->message().elemType == ElemType::Text)
                read = row;
        }
        QVERIFY(above && read);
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
        ChatConversation conversation = withPeer();
        conversation.groupAtInfoList.append(ChatGroupAtInfo { mentioned.seq->toLongLong(), AtType::AtMe });
        m_list = std::make_unique<CustomTIMUIKitHistoryMessageList>();
        m_list->resize(800, 500);
        m_list->show();
        m_list->open(conversation);
        CustomTIMUIKitHistoryMessageList* list = m_list.get();
        QTRY_COMPARE(list->messages().size(), 20);
        QTRY_VERIFY(!list->isLoading());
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
};

KOLVANE_TEST_CLASS(TestChatHistory)
#include "test_chat_history.moc"
