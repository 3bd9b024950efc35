#pragma once

#include "app_export.h"
#include "chat/screens/CustomTIMUIKitHistoryMessageListItem.h"
#include "platform/chat/ChatConversation.h"
#include "platform/chat/ChatConversationListener.h"
#include "platform/chat/ChatHistoryQuery.h"
#include "platform/chat/ChatMessageListener.h"

#include <QAbstractScrollArea>
#include <QCoroTask>
#include <QHash>
#include <QPointer>

#include <memory>

class QLabel;
class QTimer;
class QToolButton;
namespace kolvane::chat {
class ChatThrottle;
}

// The message history of one conversation, newest at the bottom: the newest
// page on open, an older page when scrolled to the top (one load at a time,
// the loading dots above meanwhile), new and changed messages as the service
// reports them. A failed load keeps the history open for the next scroll.
//
// A jump to a message far away loads the stretch round that message instead
// of every page between: the list then holds a newer part (the messages
// loaded in the newer direction) and does not reach the newest message. Newer
// pages load while the newest loaded row is near the view; messages that come
// meanwhile wait below the gap (the tongue counts them) until the reader goes
// back to the newest, which loads the newest page again.
//
// Only rows within CacheExtent pixels of the view exist as widgets; the others
// are an entry with its height, measured when its row was last made (at this
// width) or estimated. Whenever heights change, the first row in view keeps its
// place on the screen, and a reader at the newest end stays there; so loading
// older pages, rows growing and rows coming and going never move what is read.
// No frame makes many rows: a loaded page's rows are made and measured a few
// each pass of the event loop before the page goes in (it counts as loading
// until then), and a layout makes the rows in view at once but those beyond it
// only while the pass has room for rows, the rest on a later pass.
class APP_EXPORT CustomTIMUIKitHistoryMessageList : public QAbstractScrollArea,
                                                    public kolvane::chat::ChatMessageListener,
                                                    public kolvane::chat::ChatConversationListener {
    Q_OBJECT
public:
    static constexpr int PageSize = 20;
    // How far beyond the visible area rows are kept as widgets, above and below.
    static constexpr int CacheExtent = 1500;
    // Where a row is brought: its middle to the middle of the view, or its top
    // to the top of the view (long messages read from their start).
    enum class ScrollPosition { Middle, Start };

    struct Hooks {
        // Before a new message is added; it is added unchanged.
        std::function<void(const kolvane::chat::ChatMessage&)> beforeAdd;
        // Whether a message shows at all.
        std::function<bool(const kolvane::chat::ChatMessage&)> isShown;
    };

    explicit CustomTIMUIKitHistoryMessageList(QWidget* parent = nullptr);
    ~CustomTIMUIKitHistoryMessageList() override;

    void setEnvironment(const CustomTIMUIKitHistoryMessageListItem::Environment& environment);
    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }
    // Forgets the shown conversation and loads the newest page of this one.
    void open(const kolvane::chat::ChatConversation& conversation);
    // The service emptied the shown conversation's history: nothing is left to show.
    void showCleared();

    // A message of this device: put in, or put in place of the one with its id.
    void upsert(const kolvane::chat::ChatMessage& message);
    void removeMessage(const QString& msgID);
    void setJumpTarget(const QString& msgID);
    // Brings the message into view and makes it blink, loading older pages
    // (40 at a time) until it is found; "无法定位到原消息" when the history ends first.
    void jumpTo(const QString& msgID);
    static inline const QString CannotFindText = QStringLiteral("无法定位到原消息");
    // The same by the conversation's sequence number (a decimal text), as an
    // @-mention names its message.
    void jumpToSeq(const QString& seq);
    // Back to the newest message, where new ones show as they come.
    void scrollToNewest();
    // The tongue over the list: to the next @-mention of the user while there
    // is one, else back to the newest messages when the reader is more than a
    // view away from them or new ones came meanwhile. Hidden otherwise.
    QToolButton* jumpTongue() const { return m_tongue; }
    static inline const QString MentionedText = QStringLiteral("有人@我");
    static inline const QString MentionedAllText = QStringLiteral("@所有人");
    static inline const QString NewestText = QStringLiteral("回到最新位置");
    static inline const QString NewMessagesText = QStringLiteral("{{option1}}条新消息");
    // The entry above the oldest of the messages that were unread when the
    // conversation opened.
    static inline const QString UnreadDividerID = QStringLiteral("unread-divider");
    QString jumpTarget() const { return m_jumpMsgID; }
    // Older pages a jump loads before it loads the stretch round its message.
    static constexpr int JumpPages = 3;

    // Newest first, as loaded and not hidden.
    QList<kolvane::chat::ChatMessage> messages() const;
    // What the list shows, oldest first: the messages with their time dividers.
    QList<kolvane::chat::ChatMessage> entries() const;
    // The rows that exist now (near the view), oldest first.
    QList<CustomTIMUIKitHistoryMessageListItem*> rows() const;
    // The entry of this message id, or -1.
    int indexOf(const QString& msgID) const;
    // Makes the entry's row (if it is not there) and scrolls it into place.
    void scrollToIndex(int index, ScrollPosition position = ScrollPosition::Middle);
    // Where the entry's row is, in the list's content (its top at 0): measured
    // or estimated height.
    QRect entryRect(int index) const;
    bool hasMoreOlder() const { return m_moreOlder; }
    bool hasMoreNewer() const { return m_moreNewer; }
    // How many messages were loaded in the newer direction since the newest
    // page was last loaded; 0 while the list opened at the newest message.
    int newerCount() const { return m_newerCount; }
    // Whether the loaded messages go up to the conversation's newest.
    bool reachesNewest() const;
    bool isLoading() const { return m_loading; }
    bool isAtBottom() const;

    // Loads the page before the oldest loaded message, unless one is loading
    // or the history has no more.
    void loadOlder();
    // The page after the newest loaded message, on the same terms.
    void loadNewer();

    // ChatMessageListener
    void onRecvNewMessage(const kolvane::chat::ChatMessage& message) override;
    void onRecvMessageRevoked(const QString& msgID) override;
    void onRecvMessageModified(const kolvane::chat::ChatMessage& message) override;
    void onRecvC2CReadReceipt(const QList<kolvane::chat::ChatMessageReceipt>& receipts) override;

    // ChatConversationListener: the client has signed in again. What came while it
    // was away was never announced, so it is read back to the newest message shown.
    void onSyncServerStart() override;

Q_SIGNALS:
    void changed();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        // Shared and never changed: an older page goes in above thousands of
        // entries, each moved, which must cost a pointer and not a message.
        std::shared_ptr<const kolvane::chat::ChatMessage> shared;
        const kolvane::chat::ChatMessage& message() const { return *shared; }
        QString key;
        int height = 0;
        // The width the height was measured at; 0: an estimate.
        int measuredWidth = 0;
        CustomTIMUIKitHistoryMessageListItem* row = nullptr;
    };

    QCoro::Task<> load(quint64 generation, std::optional<QString> lastMsgID, int direction, int count = PageSize);
    // Makes and measures the rows of a loaded page, a few each pass of the
    // event loop, for the rebuild that puts the page in.
    QCoro::Task<> prepareRows(quint64 generation, QList<kolvane::chat::ChatMessage> messages);
    void dropPreparedRows();
    // The message (by id, else by sequence number) with a page older and a
    // page newer than it, in place of what the list held; then the jump to it.
    // Adds what the service holds since the newest message shown, page by page.
    QCoro::Task<> catchUp(quint64 generation);
    QCoro::Task<> loadAround(quint64 generation, QString msgID, std::optional<qint64> seq);
    kolvane::chat::ChatHistoryQuery historyQuery(int count, int direction) const;
    // Forgets the loaded messages and loads the newest page.
    void reloadNewest();
    // Drops the messages shown and the loads under way.
    void forgetShown();
    std::optional<QString> oldestMsgID() const;
    void loadOlderForJump();
    void cannotFind();
    bool belongsHere(const kolvane::chat::ChatMessage& message) const;
    // Puts a message of the service in place of the one this device showed as
    // unsent under the same local id (the service took it, its answer was lost).
    bool replaceUnsent(const kolvane::chat::ChatMessage& message);
    // Adds the unsent messages of this device the list lacks; true when it added any.
    bool putInUnsent(const QList<kolvane::chat::ChatMessage>& unsent);
    void sortNewestFirst();
    // Makes the entries from the loaded messages again, keeping the rows of
    // those that did not change. `newestChanged`: only that many of the
    // newest messages may have changed, or -1.
    void rebuild(bool keepBottomDistance, int newestChanged = -1);
    // Puts an older page's entries above the others, as a rebuild would;
    // false, having changed nothing shown, when it cannot.
    bool insertOlder(const QList<kolvane::chat::ChatMessage>& added);
    void markRead();
    void acknowledge(const QList<kolvane::chat::ChatMessage>& messages);
    static QString keyOf(const kolvane::chat::ChatMessage& message);
    CustomTIMUIKitHistoryMessageListItem::Environment rowEnvironment() const;
    bool isJumpTarget(const kolvane::chat::ChatMessage& message) const;
    // Makes the entry's row and measures it; true when its height changed.
    bool materialize(int index);
    // Measures the existing rows again; true when a height changed.
    bool remeasure();
    void retire(Entry& entry);
    // Deletes the retired rows while this pass of the event loop has room.
    void buryRetired();
    // Moves the row made ahead for `message` into `entries`; false when none
    // was made for it as it is now.
    bool takePrepared(const QString& key, const kolvane::chat::ChatMessage& message, QList<Entry>& entries);
    int estimate() const;
    // Whether this pass of the event loop still has room for rows that can wait.
    bool mayMakeRowsAhead() const;
    void computeTops();
    // Places everything for the anchor (or the newest end), making and
    // dropping rows for the window round the view.
    void relayout();
    void rememberAnchor();
    static bool isDivider(const kolvane::chat::ChatMessage& message);
    // Room for the loading dots above the oldest row.
    bool hasLoadingBand() const;
    void placeRows();
    void updateTongue();
    void onTongue();

    kolvane::chat::ChatConversation m_conversation;
    bool m_open = false;
    quint64 m_generation = 0;
    QList<kolvane::chat::ChatMessage> m_messages; // newest first
    bool m_moreOlder = false;
    bool m_moreNewer = false;
    int m_newerCount = 0;
    bool m_loading = false;
    int m_loadingDirection = 0;
    // Older pages the pending jump has loaded.
    int m_jumpPages = 0;
    // Newer pages load on these: soon while few newer messages are loaded.
    kolvane::chat::ChatThrottle* m_newerSoon = nullptr;
    kolvane::chat::ChatThrottle* m_newerLater = nullptr;
    QString m_jumpMsgID;
    QString m_pendingJump;
    QString m_pendingSeq;
    // @-mentions of the user not yet visited, in the order the service gave them.
    QList<kolvane::chat::ChatGroupAtInfo> m_mentions;
    // Messages that came while the reader was away from the newest end.
    int m_newWhileAway = 0;
    // The unread divider: the conversation's unread count when it opened, the
    // peers' messages that came since, and the first unread message once the
    // loaded pages reach it.
    int m_unreadAtOpen = 0;
    int m_othersSinceOpen = 0;
    QString m_firstUnreadKey;
    void findFirstUnread();
    QToolButton* m_tongue = nullptr;
    // The tongue's distance from the view's right and bottom edges.
    static constexpr int TongueMargin = 12;
    // Below the last row while the tongue shows: its height and margin.
    int m_tongueRoom = 0;
    Hooks m_hooks;
    CustomTIMUIKitHistoryMessageListItem::Environment m_env;
    QList<Entry> m_entries; // oldest first
    QList<Entry> m_spareEntries; // empty between rebuilds
    // Rows made for a page that is not in the list yet, by key.
    QHash<QString, Entry> m_prepared;
    QList<int> m_tops; // of each entry, and the content's height last
    // The reader's place: at the newest end, or this entry's top so far from
    // the view's top.
    bool m_atNewest = true;
    QString m_anchorKey;
    int m_anchorOffset = 0;
    bool m_layingOut = false;
    bool m_layoutAgain = false;
    qint64 m_measuredSum = 0;
    int m_measuredCount = 0;
    bool m_remeasureQueued = false;
    // The time spent making rows in this pass of the event loop.
    qint64 m_passRowsNs = 0;
    QTimer* m_fillLater = nullptr;
    QList<QPointer<CustomTIMUIKitHistoryMessageListItem>> m_retired;
    QTimer* m_buryLater = nullptr;
    QWidget* m_body = nullptr;
    QLabel* m_loadingDots = nullptr;
    // Stays for as long as the conversation's history could not be read, after its toast has gone.
    QLabel* m_notRead = nullptr;
};
