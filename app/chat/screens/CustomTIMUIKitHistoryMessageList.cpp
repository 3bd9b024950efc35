#include "chat/screens/CustomTIMUIKitHistoryMessageList.h"

#include "models/common/ResponseEnvelope.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/kit/ChatKitCore.h"
#include "platform/chat/kit/ChatReadReceiptModel.h"
#include "platform/chat/kit/ChatThemeModel.h"
#include "platform/chat/kit/ChatThrottle.h"
#include "platform/chat/kit/ChatTimeDividers.h"
#include "platform/chat/kit/ChatTranslation.h"
#include "widgets/CustomSnackbar.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QCoroTimer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

using namespace kolvane::chat;

CustomTIMUIKitHistoryMessageList::CustomTIMUIKitHistoryMessageList(QWidget* parent)
    : QAbstractScrollArea(parent)
{
    setObjectName(QStringLiteral("historyList"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setBackgroundRole(QPalette::Window);
    verticalScrollBar()->setSingleStep(20);
    // The rows sit on one body as tall as all entries; scrolling moves it.
    m_body = new QWidget(viewport());
    m_body->setObjectName(QStringLiteral("historyBody"));
    m_body->installEventFilter(this);
    // The dots sit in the band above the oldest row, never over a row.
    m_loadingDots = new QLabel(QStringLiteral("• • •"), m_body);
    m_loadingDots->setObjectName(QStringLiteral("loadingDots"));
    m_loadingDots->setAlignment(Qt::AlignCenter);
    m_loadingDots->setProperty("kind", QStringLiteral("weak"));
    m_loadingDots->hide();
    m_notRead = new QLabel(ResponseEnvelope::NoReplyMessage, viewport());
    m_notRead->setObjectName(QStringLiteral("historyNotRead"));
    m_notRead->setAlignment(Qt::AlignCenter);
    m_notRead->setProperty("kind", QStringLiteral("weak"));
    m_notRead->hide();
    m_tongue = new QToolButton(viewport());
    m_tongue->setObjectName(QStringLiteral("jumpTongue"));
    m_tongue->setProperty("kind", QStringLiteral("secondary"));
    m_tongue->setCursor(Qt::PointingHandCursor);
    m_tongue->hide();
    connect(m_tongue, &QToolButton::clicked, this, &CustomTIMUIKitHistoryMessageList::onTongue);
    // Only while the newest loaded row is still near the view when the window
    // ends: a jump may have taken the reader far from it meanwhile.
    const auto loadNewerWhenNear = [this] {
        if (!m_entries.isEmpty() && m_entries.last().row)
            loadNewer();
    };
    // Rows near the view that a layout had no time for.
    m_buryLater = new QTimer(this);
    m_buryLater->setSingleShot(true);
    m_buryLater->setInterval(0);
    connect(m_buryLater, &QTimer::timeout, this, &CustomTIMUIKitHistoryMessageList::buryRetired);
    m_fillLater = new QTimer(this);
    m_fillLater->setSingleShot(true);
    m_fillLater->setInterval(0);
    connect(m_fillLater, &QTimer::timeout, this, &CustomTIMUIKitHistoryMessageList::relayout);
    m_newerSoon = new ChatThrottle(20, loadNewerWhenNear, this);
    m_newerLater = new ChatThrottle(200, loadNewerWhenNear, this);
    // Only the reader's own scrolling (wheel, keys, the slider) loads older
    // messages, not the list settling after a rebuild.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int) {
        if (verticalScrollBar()->sliderPosition() <= 10 && verticalScrollBar()->maximum() > 10)
            loadOlder();
    });
    // Each pass of the event loop has its own room for rows that can wait.
    if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance(thread())) {
        const auto newPass = [this] { m_passRowsNs = 0; };
        connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this, newPass);
        connect(dispatcher, &QAbstractEventDispatcher::awake, this, newPass);
    }
    ChatKitCore::instance().sdk().addMessageListener(this);
    ChatKitCore::instance().sdk().addConversationListener(this);
}

CustomTIMUIKitHistoryMessageList::~CustomTIMUIKitHistoryMessageList()
{
    ChatKitCore::instance().sdk().removeMessageListener(this);
    ChatKitCore::instance().sdk().removeConversationListener(this);
}

void CustomTIMUIKitHistoryMessageList::setEnvironment(const CustomTIMUIKitHistoryMessageListItem::Environment& env)
{
    m_env = env;
}

QString CustomTIMUIKitHistoryMessageList::keyOf(const ChatMessage& message)
{
    return message.msgID.isEmpty() ? message.id : message.msgID;
}

void CustomTIMUIKitHistoryMessageList::open(const ChatConversation& conversation)
{
    ++m_generation;
    m_conversation = conversation;
    m_open = true;
    m_mentions.clear();
    // Mentions of the user (1), of all (2) or both (3).
    for (const ChatGroupAtInfo& info : conversation.groupAtInfoList) {
        if (info.atType >= AtType::AtMe && info.atType <= AtType::AtAllAtMe)
            m_mentions.append(info);
    }
    m_jumpMsgID.clear();
    m_notRead->hide();
    m_unreadAtOpen = std::max(0, conversation.unreadCount);
    m_othersSinceOpen = 0;
    m_firstUnreadKey.clear();
    reloadNewest();
    markRead();
}

void CustomTIMUIKitHistoryMessageList::findFirstUnread()
{
    // Counted among the newest page and the older ones below it, the peers'
    // messages only (the user's own are never unread); those that came after
    // the opening are not among the ones counted then.
    if (m_unreadAtOpen <= 0 || !m_firstUnreadKey.isEmpty() || m_newerCount > 0 || !reachesNewest())
        return;
    int others = 0;
    const ChatMessage* oldest = nullptr;
    for (const ChatMessage& message : std::as_const(m_messages)) {
        if (message.isSelf.value_or(true) || (m_hooks.isShown && !m_hooks.isShown(message)))
            continue;
        oldest = &message;
        if (++others == m_othersSinceOpen + m_unreadAtOpen) {
            m_firstUnreadKey = keyOf(message);
            return;
        }
    }
    // The whole history is loaded and holds fewer: all of the peers' are unread.
    if (!m_moreOlder && !m_loading && oldest && others > m_othersSinceOpen)
        m_firstUnreadKey = keyOf(*oldest);
}

void CustomTIMUIKitHistoryMessageList::showCleared()
{
    forgetShown();
    m_mentions.clear();
    m_unreadAtOpen = 0;
    m_firstUnreadKey.clear();
    m_notRead->hide();
    rebuild(false);
    updateTongue();
}

void CustomTIMUIKitHistoryMessageList::reloadNewest()
{
    forgetShown();
    rebuild(false);
    load(m_generation, std::nullopt, HistoryDirection::Older);
}

void CustomTIMUIKitHistoryMessageList::forgetShown()
{
    ++m_generation;
    dropPreparedRows();
    m_messages.clear();
    m_moreOlder = false;
    m_moreNewer = false;
    m_newerCount = 0;
    m_loading = false;
    m_pendingJump.clear();
    m_pendingSeq.clear();
    m_jumpPages = 0;
    m_newWhileAway = 0;
}

bool CustomTIMUIKitHistoryMessageList::reachesNewest() const
{
    // While a newer page loads, its flag is cleared, yet the gap is still there.
    return !m_moreNewer && !(m_loading && m_loadingDirection == HistoryDirection::Newer);
}

std::optional<QString> CustomTIMUIKitHistoryMessageList::oldestMsgID() const
{
    for (auto it = m_messages.crbegin(); it != m_messages.crend(); ++it) {
        if (!it->msgID.isEmpty())
            return it->msgID;
    }
    return std::nullopt;
}

void CustomTIMUIKitHistoryMessageList::loadOlder()
{
    if (!m_open || m_loading || !m_moreOlder)
        return;
    load(m_generation, oldestMsgID(), HistoryDirection::Older);
}

void CustomTIMUIKitHistoryMessageList::loadNewer()
{
    if (!m_open || m_loading || !m_moreNewer)
        return;
    for (const ChatMessage& message : std::as_const(m_messages)) {
        if (!message.msgID.isEmpty()) {
            load(m_generation, message.msgID, HistoryDirection::Newer);
            return;
        }
    }
}

ChatHistoryQuery CustomTIMUIKitHistoryMessageList::historyQuery(int count, int direction) const
{
    ChatHistoryQuery query;
    if (m_conversation.type == ConversationType::Group)
        query.groupID = m_conversation.groupID;
    else
        query.userID = m_conversation.userID;
    query.count = count;
    query.direction = direction;
    return query;
}

QCoro::Task<> CustomTIMUIKitHistoryMessageList::load(
    quint64 generation, std::optional<QString> lastMsgID, int direction, int count)
{
    QPointer<CustomTIMUIKitHistoryMessageList> self(this);
    const bool first = !lastMsgID.has_value();
    const bool newer = direction == HistoryDirection::Newer;
    // The direction's flag is cleared while its load runs, as the kit does.
    bool& more = newer ? m_moreNewer : m_moreOlder;
    const bool moreBefore = more;
    more = false;
    m_loading = true;
    m_loadingDirection = direction;
    if (m_loadingDots && !newer)
        m_loadingDots->show();
    ChatHistoryQuery query = historyQuery(count, direction);
    query.lastMsgID = lastMsgID;
    const ChatResult<QList<ChatMessage>> page = co_await ChatKitCore::instance().sdk().getHistoryMessageList(query);
    if (!self || generation != m_generation)
        co_return;
    QList<ChatMessage> unsent;
    if (!page.ok() && first && !newer) {
        // The service cannot be read, yet what the user wrote here and could not
        // send is on this device: it stays in view, with its failed mark.
        const ChatResult<QList<ChatMessage>> kept = co_await ChatKitCore::instance().sdk().getUnsentMessageList(query);
        if (!self || generation != m_generation)
            co_return;
        if (kept.ok())
            unsent = kept.data;
    }
    if (page.ok() && !first && !page.data.isEmpty()) {
        // The page's rows are made before it goes in, a few each pass of the
        // event loop, while it still counts as loading (the dots show): no
        // frame the reader sees makes a whole page of rows.
        co_await prepareRows(generation, page.data);
        if (!self || generation != m_generation)
            co_return;
    }
    m_loading = false;
    // Either flag lives in this object, which is still there.
    bool& moreNow = newer ? m_moreNewer : m_moreOlder;
    if (!page.ok()) {
        // One failure must not end the history: the next scroll tries again.
        moreNow = first ? true : moreBefore;
        if (m_loadingDots)
            m_loadingDots->hide();
        if (putInUnsent(unsent))
            rebuild(false);
        // A conversation opened while its history cannot be read is no empty one.
        if (first && !newer) {
            showErrorToastOnce(this, ResponseEnvelope::NoReplyMessage);
            m_notRead->setVisible(m_messages.isEmpty());
            m_notRead->raise();
        }
        if (!m_pendingJump.isEmpty() || !m_pendingSeq.isEmpty())
            cannotFind();
        updateTongue();
        co_return;
    }
    m_notRead->hide();
    // The page's keys and ids looked for in one pass over the loaded
    // messages, not the loaded messages hashed at every page.
    QSet<QString> pageKeys;
    QSet<QString> pageIds;
    for (const ChatMessage& message : page.data) {
        pageKeys.insert(keyOf(message));
        pageIds.insert(message.id);
    }
    QSet<QString> known; // of the page's keys, those already loaded
    bool anyUnsent = false; // whether one of the page's ids is unsent here
    for (const ChatMessage& have : std::as_const(m_messages)) {
        const QString& key = have.msgID.isEmpty() ? have.id : have.msgID;
        if (!key.isEmpty() && pageKeys.contains(key))
            known.insert(key);
        if (have.msgID.isEmpty() && !have.id.isEmpty() && pageIds.contains(have.id))
            anyUnsent = true;
    }
    QList<ChatMessage> added;
    bool replaced = false;
    for (const ChatMessage& message : page.data) {
        const QString key = keyOf(message);
        if (!key.isEmpty() && known.contains(key))
            continue;
        if (anyUnsent && replaceUnsent(message))
            replaced = true;
        else
            added.append(message);
    }
    if (newer) {
        // Newest first, as the list: they go before the newest loaded.
        m_messages = added + m_messages;
        m_newerCount += int(added.size());
    } else {
        const bool held = first && !m_messages.isEmpty();
        m_messages.append(added);
        // The newest page read again under what was kept while it could not be
        // read: the service's messages may be newer than those.
        if (held)
            sortNewestFirst();
        // Room before the newest for the messages that come or are sent:
        // made there later it would move each of thousands of loaded
        // messages. The older pages grow the list at its end and keep it, as
        // long as it holds less than a page (a list moves its elements into
        // room at its front as large as what is appended).
        if (first && !m_messages.isEmpty()) {
            constexpr qsizetype RoomForNewest = PageSize - 1;
            QList<ChatMessage> roomy;
            roomy.reserve(RoomForNewest + m_messages.size() + PageSize);
            roomy.resize(RoomForNewest);
            roomy.append(m_messages);
            roomy.remove(0, RoomForNewest);
            m_messages.swap(roomy);
        }
    }
    moreNow = page.data.size() >= count;
    acknowledge(added);
    // An older page only adds above what is there; anything else (a message
    // put in place of an unsent one) goes through the whole list.
    if (first || newer || replaced || !insertOlder(added))
        rebuild(!first);
    dropPreparedRows();
    if (!m_pendingJump.isEmpty())
        jumpTo(QString(m_pendingJump)); // a copy: the jump clears the pending id
    else if (!m_pendingSeq.isEmpty())
        jumpToSeq(QString(m_pendingSeq));
}

QCoro::Task<> CustomTIMUIKitHistoryMessageList::loadAround(quint64 generation, QString msgID, std::optional<qint64> seq)
{
    QPointer<CustomTIMUIKitHistoryMessageList> self(this);
    ChatSdk& sdk = ChatKitCore::instance().sdk();
    m_loading = true;
    m_loadingDirection = HistoryDirection::Older;
    m_loadingDots->show();
    std::optional<ChatMessage> target;
    QList<ChatMessage> older;
    bool ok = false;
    if (!msgID.isEmpty()) {
        const QStringList ids(msgID);
        const ChatResult<QList<ChatMessage>> found = co_await sdk.findMessages(ids);
        if (!self || generation != m_generation)
            co_return;
        if (found.ok() && found.data.size() == 1 && found.data.first().msgID == msgID
            && belongsHere(found.data.first())) {
            target = found.data.first();
            ChatHistoryQuery query = historyQuery(PageSize, HistoryDirection::Older);
            query.lastMsgID = msgID;
            const ChatResult<QList<ChatMessage>> page = co_await sdk.getHistoryMessageList(query);
            if (!self || generation != m_generation)
                co_return;
            ok = page.ok();
            older = page.data;
        }
    } else if (seq) {
        // From the sequence number the page holds the message itself, first.
        ChatHistoryQuery query = historyQuery(PageSize + 1, HistoryDirection::Older);
        query.lastMsgSeq = seq;
        const ChatResult<QList<ChatMessage>> page = co_await sdk.getHistoryMessageList(query);
        if (!self || generation != m_generation)
            co_return;
        if (page.ok() && !page.data.isEmpty() && page.data.first().seq && page.data.first().seq->toLongLong() == *seq
            && !page.data.first().msgID.isEmpty()) {
            ok = true;
            target = page.data.first();
            older = page.data.mid(1);
        }
    }
    QList<ChatMessage> newer;
    if (ok) {
        ChatHistoryQuery query = historyQuery(PageSize, HistoryDirection::Newer);
        query.lastMsgID = target->msgID;
        const ChatResult<QList<ChatMessage>> page = co_await sdk.getHistoryMessageList(query);
        if (!self || generation != m_generation)
            co_return;
        ok = page.ok();
        newer = page.data;
    }
    m_loading = false;
    if (!ok) {
        // The list stays as it was, its flags too.
        m_loadingDots->hide();
        cannotFind();
        co_return;
    }
    m_messages = newer;
    m_messages.append(*target);
    m_messages.append(older);
    acknowledge(m_messages);
    m_newerCount = int(newer.size());
    m_moreNewer = newer.size() >= PageSize;
    m_moreOlder = older.size() >= PageSize;
    m_newWhileAway = 0;
    m_pendingJump.clear();
    m_pendingSeq.clear();
    m_jumpPages = 0;
    m_atNewest = false;
    rebuild(true);
    if (indexOf(target->msgID) < 0) {
        cannotFind(); // loaded, yet not shown here
        co_return;
    }
    setJumpTarget(target->msgID);
    scrollToIndex(indexOf(target->msgID), ScrollPosition::Middle);
}

void CustomTIMUIKitHistoryMessageList::cannotFind()
{
    m_pendingJump.clear();
    m_pendingSeq.clear();
    m_jumpPages = 0;
    showErrorToast(this, CannotFindText);
}

bool CustomTIMUIKitHistoryMessageList::belongsHere(const ChatMessage& message) const
{
    if (!m_open)
        return false;
    if (m_conversation.type == ConversationType::Group)
        return !message.groupID.isEmpty() && message.groupID == m_conversation.groupID;
    if (!message.groupID.isEmpty())
        return false;
    return message.sender == m_conversation.userID || message.userID == m_conversation.userID;
}

bool CustomTIMUIKitHistoryMessageList::putInUnsent(const QList<ChatMessage>& unsent)
{
    QSet<QString> known;
    for (const ChatMessage& have : std::as_const(m_messages))
        known.insert(keyOf(have));
    bool added = false;
    for (const ChatMessage& message : unsent) {
        const QString key = keyOf(message);
        if (key.isEmpty() || known.contains(key) || !belongsHere(message))
            continue;
        known.insert(key);
        m_messages.append(message);
        added = true;
    }
    if (added)
        sortNewestFirst();
    return added;
}

void CustomTIMUIKitHistoryMessageList::sortNewestFirst()
{
    std::stable_sort(m_messages.begin(), m_messages.end(),
        [](const ChatMessage& a, const ChatMessage& b) { return a.timestamp > b.timestamp; });
}

bool CustomTIMUIKitHistoryMessageList::replaceUnsent(const ChatMessage& message)
{
    if (message.msgID.isEmpty() || message.id.isEmpty())
        return false;
    for (ChatMessage& have : m_messages) {
        if (have.msgID.isEmpty() && have.id == message.id) {
            have = message;
            return true;
        }
    }
    return false;
}

void CustomTIMUIKitHistoryMessageList::onRecvNewMessage(const ChatMessage& message)
{
    if (!belongsHere(message))
        return;
    if (m_hooks.beforeAdd)
        m_hooks.beforeAdd(message);
    if (!message.isSelf.value_or(true) && (!m_hooks.isShown || m_hooks.isShown(message)))
        ++m_othersSinceOpen;
    if (!m_atNewest && (!m_hooks.isShown || m_hooks.isShown(message)))
        ++m_newWhileAway;
    if (!reachesNewest()) {
        // Below the messages not yet loaded: it comes with the newer pages, or
        // with the newest page when the reader goes back there.
        updateTongue();
    } else {
        upsert(message);
        acknowledge({ message });
    }
    markRead();
}

void CustomTIMUIKitHistoryMessageList::onSyncServerStart()
{
    // A list away from the newest reads its newer pages as it goes there; one
    // still loading its first page gets what is there now.
    if (m_open && !m_loading && reachesNewest())
        catchUp(m_generation);
}

QCoro::Task<> CustomTIMUIKitHistoryMessageList::catchUp(quint64 generation)
{
    QPointer<CustomTIMUIKitHistoryMessageList> self(this);
    // Read back page by page until a page reaches what was shown when the client
    // came back: however much came meanwhile, none of it is skipped. Messages that
    // come while this reads are not where it stops.
    QSet<QString> shownBefore;
    for (const ChatMessage& have : std::as_const(m_messages)) {
        if (!have.msgID.isEmpty())
            shownBefore.insert(have.msgID);
    }
    ChatHistoryQuery query = historyQuery(PageSize, HistoryDirection::Older);
    QList<ChatMessage> read; // newest first
    for (;;) {
        const ChatResult<QList<ChatMessage>> page = co_await ChatKitCore::instance().sdk().getHistoryMessageList(query);
        if (!self || generation != m_generation || m_loading || !reachesNewest())
            co_return;
        if (!page.ok()) {
            // What lies between is not at hand: the newest page, with the older
            // ones above it as the reader scrolls.
            if (!read.isEmpty())
                reloadNewest();
            co_return;
        }
        read += page.data;
        const bool reached = shownBefore.isEmpty()
            || std::any_of(page.data.cbegin(), page.data.cend(),
                // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): not a coroutine: a predicate
                [&shownBefore](const ChatMessage& message) { return shownBefore.contains(message.msgID); });
        if (reached || page.data.size() < PageSize || page.data.constLast().msgID.isEmpty())
            break;
        query.lastMsgID = page.data.constLast().msgID;
    }
    // Read at last: an empty history is an empty one now.
    m_notRead->hide();
    QSet<QString> known;
    for (const ChatMessage& have : std::as_const(m_messages))
        known.insert(keyOf(have));
    bool replaced = false;
    QList<ChatMessage> added; // newest first
    for (const ChatMessage& message : std::as_const(read)) {
        const QString key = keyOf(message);
        if (!key.isEmpty() && known.contains(key))
            continue;
        if (replaceUnsent(message)) {
            replaced = true;
            continue;
        }
        if (!key.isEmpty())
            known.insert(key);
        added.append(message);
    }
    if (added.isEmpty()) {
        if (replaced)
            rebuild(true);
        co_return;
    }
    for (auto it = added.crbegin(); it != added.crend(); ++it) {
        if (m_hooks.beforeAdd)
            m_hooks.beforeAdd(*it);
        const bool shown = !m_hooks.isShown || m_hooks.isShown(*it);
        if (!it->isSelf.value_or(true) && shown)
            ++m_othersSinceOpen;
        if (!m_atNewest && shown)
            ++m_newWhileAway;
    }
    const bool bottom = isAtBottom();
    m_messages = added + m_messages;
    // Within a second the service's sequence tells the order; one of this device
    // that the service has not numbered yet is the newest of its second.
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): not a coroutine: a sort key
    const auto order = [](const ChatMessage& message) {
        const qint64 seq = message.seq ? message.seq->toLongLong() : 0;
        return std::pair(message.timestamp, seq > 0 ? seq : std::numeric_limits<qint64>::max());
    };
    std::stable_sort(m_messages.begin(), m_messages.end(),
        // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): not a coroutine: a comparator
        [&order](const ChatMessage& a, const ChatMessage& b) { return order(a) > order(b); });
    acknowledge(added);
    rebuild(!bottom);
    updateTongue();
    markRead();
}

void CustomTIMUIKitHistoryMessageList::onRecvMessageRevoked(const QString& msgID)
{
    for (ChatMessage& message : m_messages) {
        if (message.msgID == msgID) {
            message.status = MessageStatus::Recalled;
            rebuild(true);
            return;
        }
    }
}

void CustomTIMUIKitHistoryMessageList::onRecvMessageModified(const ChatMessage& message)
{
    for (ChatMessage& have : m_messages) {
        // A message the service took late is found by the local id it had meanwhile.
        if ((!message.msgID.isEmpty() && have.msgID == message.msgID)
            || (have.msgID.isEmpty() && !message.id.isEmpty() && have.id == message.id)) {
            have = message;
            rebuild(true);
            return;
        }
    }
}

void CustomTIMUIKitHistoryMessageList::onRecvC2CReadReceipt(const QList<ChatMessageReceipt>& receipts)
{
    if (!m_open || m_conversation.type == ConversationType::Group)
        return;
    bool any = false;
    for (const ChatMessageReceipt& receipt : receipts) {
        if (receipt.userID != m_conversation.userID)
            continue;
        for (ChatMessage& message : m_messages) {
            if (message.isSelf.value_or(true) && !message.isPeerRead.value_or(false)) {
                message.isPeerRead = true;
                any = true;
            }
        }
    }
    if (any)
        rebuild(true);
}

void CustomTIMUIKitHistoryMessageList::upsert(const ChatMessage& message)
{
    const QString key = keyOf(message);
    for (qsizetype i = 0; i < m_messages.size(); ++i) {
        ChatMessage& have = m_messages[i];
        if ((!message.id.isEmpty() && have.id == message.id) || (!key.isEmpty() && keyOf(have) == key)) {
            have = message;
            rebuild(true, int(i + 1));
            return;
        }
    }
    // A new message of this device goes below the newest, which must be loaded first.
    if (!reachesNewest())
        reloadNewest();
    const bool bottom = isAtBottom();
    m_messages.prepend(message);
    rebuild(!bottom, 1);
}

void CustomTIMUIKitHistoryMessageList::removeMessage(const QString& msgID)
{
    if (msgID.isEmpty())
        return;
    const qsizetype removed
        = m_messages.removeIf([&msgID](const ChatMessage& message) { return keyOf(message) == msgID; });
    if (removed > 0)
        rebuild(true);
}

void CustomTIMUIKitHistoryMessageList::jumpTo(const QString& msgID)
{
    if (msgID.isEmpty())
        return;
    if (msgID != m_pendingJump)
        m_jumpPages = 0;
    m_pendingSeq.clear();
    if (indexOf(msgID) >= 0) {
        m_pendingJump.clear();
        m_jumpPages = 0;
        setJumpTarget(msgID);
        // The rebuilt row of the target, in the middle of the view.
        scrollToIndex(indexOf(msgID), ScrollPosition::Middle);
        return;
    }
    // A running load clears its direction's flag: the jump goes on when it ends.
    m_pendingJump = msgID;
    if (m_loading)
        return;
    if (reachesNewest() && !m_moreOlder) {
        cannotFind();
        return;
    }
    // Below the loaded messages it may be, or far above them: the stretch round it.
    if (!reachesNewest() || m_jumpPages >= JumpPages) {
        loadAround(m_generation, msgID, std::nullopt);
        return;
    }
    loadOlderForJump();
}

void CustomTIMUIKitHistoryMessageList::loadOlderForJump()
{
    ++m_jumpPages;
    load(m_generation, oldestMsgID(), HistoryDirection::Older, 40);
}

void CustomTIMUIKitHistoryMessageList::jumpToSeq(const QString& seq)
{
    if (seq != m_pendingSeq)
        m_jumpPages = 0;
    m_pendingSeq.clear();
    m_pendingJump.clear();
    bool readable = false;
    const qint64 target = seq.toLongLong(&readable);
    if (!readable) {
        cannotFind();
        return;
    }
    std::optional<qint64> oldest;
    std::optional<qint64> newest;
    for (int i = 0; i < m_entries.size(); ++i) {
        const ChatMessage& message = m_entries.at(i).message();
        if (!message.seq || message.seq->isEmpty())
            continue;
        bool ok = false;
        const qint64 value = message.seq->toLongLong(&ok);
        if (!ok)
            continue;
        if (!oldest)
            oldest = value;
        newest = value;
        if (message.elemType == ElemType::TimeDivider || value != target)
            continue;
        m_jumpPages = 0;
        if (!message.msgID.isEmpty()) {
            const QString msgID = message.msgID;
            setJumpTarget(msgID);
            scrollToIndex(indexOf(msgID), ScrollPosition::Middle);
        } else {
            scrollToIndex(i, ScrollPosition::Middle);
        }
        return;
    }
    const bool above = !oldest || target < *oldest;
    const bool below = newest && target > *newest && !reachesNewest();
    if (!above && !below) {
        cannotFind();
        return;
    }
    // A running load clears its direction's flag: the jump goes on when it ends.
    m_pendingSeq = seq;
    if (m_loading)
        return;
    if (above && !m_moreOlder) {
        cannotFind();
        return;
    }
    // Older pages until it is there, or the stretch round it when it lies
    // below the loaded messages or further back than a few pages.
    if (below || m_jumpPages >= JumpPages) {
        loadAround(m_generation, QString(), target);
        return;
    }
    loadOlderForJump();
}

void CustomTIMUIKitHistoryMessageList::scrollToNewest()
{
    if (!reachesNewest()) {
        reloadNewest();
        return;
    }
    m_atNewest = true;
    relayout();
}

void CustomTIMUIKitHistoryMessageList::onTongue()
{
    if (!m_mentions.isEmpty()) {
        const ChatGroupAtInfo next = m_mentions.takeFirst();
        updateTongue();
        jumpToSeq(QString::number(next.seq));
        return;
    }
    scrollToNewest();
}

void CustomTIMUIKitHistoryMessageList::updateTongue()
{
    if (m_atNewest)
        m_newWhileAway = 0;
    QString text;
    if (!m_mentions.isEmpty()) {
        text = ChatTranslation::tr(m_mentions.first().atType == AtType::AtAll ? MentionedAllText : MentionedText);
    } else if (m_newWhileAway > 0) {
        text = ChatTranslation::tr(NewMessagesText,
            ChatTranslation::Options { { QStringLiteral("option1"), QString::number(m_newWhileAway) } });
    } else if (!reachesNewest()
        || (!m_atNewest && verticalScrollBar()->maximum() - verticalScrollBar()->value() > viewport()->height())) {
        text = ChatTranslation::tr(NewestText);
    }
    if (text.isEmpty()) {
        m_tongue->hide();
    } else {
        m_tongue->setText(text);
        m_tongue->adjustSize();
        m_tongue->move(viewport()->width() - m_tongue->width() - TongueMargin,
            viewport()->height() - m_tongue->height() - TongueMargin);
        m_tongue->raise();
        m_tongue->show();
    }
    // While the tongue shows, the list ends above it, so that it covers no
    // part of the last message when the reader is at the end.
    const int room = text.isEmpty() ? 0 : m_tongue->height() + TongueMargin;
    if (room != m_tongueRoom) {
        m_tongueRoom = room;
        relayout();
    }
}

void CustomTIMUIKitHistoryMessageList::setJumpTarget(const QString& msgID)
{
    m_jumpMsgID = msgID;
    rebuild(true);
}

QList<ChatMessage> CustomTIMUIKitHistoryMessageList::messages() const
{
    QList<ChatMessage> shown;
    for (const ChatMessage& message : m_messages) {
        if (!m_hooks.isShown || m_hooks.isShown(message))
            shown.append(message);
    }
    return shown;
}

QList<ChatMessage> CustomTIMUIKitHistoryMessageList::entries() const
{
    QList<ChatMessage> list;
    list.reserve(m_entries.size());
    for (const Entry& entry : m_entries)
        list.append(entry.message());
    return list;
}

QList<CustomTIMUIKitHistoryMessageListItem*> CustomTIMUIKitHistoryMessageList::rows() const
{
    QList<CustomTIMUIKitHistoryMessageListItem*> live;
    for (const Entry& entry : m_entries) {
        if (entry.row)
            live.append(entry.row);
    }
    return live;
}

int CustomTIMUIKitHistoryMessageList::indexOf(const QString& msgID) const
{
    if (msgID.isEmpty())
        return -1;
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).message().msgID == msgID)
            return i;
    }
    return -1;
}

QRect CustomTIMUIKitHistoryMessageList::entryRect(int index) const
{
    if (index < 0 || index >= m_entries.size() || index >= m_tops.size())
        return QRect();
    return QRect(0, m_tops.at(index), viewport()->width(), m_entries.at(index).height);
}

bool CustomTIMUIKitHistoryMessageList::isAtBottom() const
{
    return verticalScrollBar()->value() >= verticalScrollBar()->maximum() - 10;
}

bool CustomTIMUIKitHistoryMessageList::isJumpTarget(const ChatMessage& message) const
{
    return !message.msgID.isEmpty() && message.msgID == m_jumpMsgID;
}

CustomTIMUIKitHistoryMessageListItem::Environment CustomTIMUIKitHistoryMessageList::rowEnvironment() const
{
    CustomTIMUIKitHistoryMessageListItem::Environment env = m_env;
    env.isGroup = m_conversation.type == ConversationType::Group;
    env.jumpMsgID = m_jumpMsgID;
    env.windowWidth = window() ? window()->width() : 1000;
    env.rowWidth = viewport()->width();
    QPointer<CustomTIMUIKitHistoryMessageList> self(const_cast<CustomTIMUIKitHistoryMessageList*>(this));
    env.clearJumpNow = [self] {
        if (self)
            self->m_jumpMsgID.clear();
    };
    env.clearJumpLater = [self] {
        QTimer::singleShot(100, self, [self] {
            if (self)
                self->m_jumpMsgID.clear();
        });
    };
    if (!env.now)
        env.now = [] { return QDateTime::currentMSecsSinceEpoch(); };
    env.jumpTo = [self](const QString& msgID) {
        if (self)
            self->jumpTo(msgID);
    };
    return env;
}

namespace {
constexpr int TopMargin = 8;
// The line above the first unread message, as a row of the list.
ChatMessage unreadDividerAt(qint64 timestamp)
{
    ChatMessage divider;
    divider.elemType = ElemType::UnreadDivider;
    divider.msgID = CustomTIMUIKitHistoryMessageList::UnreadDividerID;
    divider.timestamp = timestamp;
    return divider;
}
// Above the oldest row while older messages may come: the loading dots' place.
constexpr int LoadingBand = 28 + 8;
constexpr int BottomMargin = 8;
constexpr int FirstEstimate = 56;
// New entries up to this many are measured at once (a page or two); more
// (a width change) are measured as they come near the view.
constexpr int MeasureAtOnce = 120;
// How long the rows made in one pass of the event loop may take before the
// rows that can wait (those of a page not shown yet, those near the view but
// not in it) wait for the next pass.
constexpr qint64 PassRowsNs = 3'000'000;
// How far above the body's top such rows wait.
constexpr int PreparedOffset = 1'000'000;

int heightOf(QWidget* row, int width)
{
    row->ensurePolished();
    const int height = row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
    return std::max(height, row->minimumSizeHint().height());
}
} // namespace

QCoro::Task<> CustomTIMUIKitHistoryMessageList::prepareRows(quint64 generation, QList<ChatMessage> messages)
{
    QPointer<CustomTIMUIKitHistoryMessageList> self(this);
    for (const ChatMessage& message : std::as_const(messages)) {
        const QString key = keyOf(message);
        if (key.isEmpty() || m_prepared.contains(key) || (m_hooks.isShown && !m_hooks.isShown(message)))
            continue;
        // One pass of the event loop may resume this more than once (a
        // posted event, then a timer): the pass's room counts.
        while (!mayMakeRowsAhead()) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            if (!self || generation != m_generation)
                co_return;
        }
        QElapsedTimer making;
        making.start();
        const int width = viewport()->width();
        Entry entry;
        entry.shared = std::make_shared<const ChatMessage>(message);
        entry.key = key;
        entry.row = new CustomTIMUIKitHistoryMessageListItem(message, rowEnvironment(), m_body);
        entry.row->fitTo(width);
        // Shown above the body's top, where nothing of it is seen, so that its
        // layout is done now and not in the frame that puts the page in.
        entry.row->setGeometry(0, -PreparedOffset, width, heightOf(entry.row, width));
        entry.row->show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        entry.height = heightOf(entry.row, width);
        entry.row->resize(width, entry.height);
        entry.measuredWidth = width;
        m_measuredSum += entry.height;
        ++m_measuredCount;
        m_prepared.insert(key, std::move(entry));
        m_passRowsNs += making.nsecsElapsed();
    }
    // The page goes in on a pass of its own, not on top of its last rows.
    if (m_passRowsNs > 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
}

void CustomTIMUIKitHistoryMessageList::dropPreparedRows()
{
    for (Entry& entry : m_prepared)
        retire(entry);
    m_prepared.clear();
}

bool CustomTIMUIKitHistoryMessageList::mayMakeRowsAhead() const { return m_passRowsNs < PassRowsNs; }

int CustomTIMUIKitHistoryMessageList::estimate() const
{
    return m_measuredCount > 0 ? static_cast<int>(m_measuredSum / m_measuredCount) : FirstEstimate;
}

bool CustomTIMUIKitHistoryMessageList::materialize(int index)
{
    Entry& entry = m_entries[index];
    const int width = viewport()->width();
    if (entry.row && entry.measuredWidth == width)
        return false;
    QElapsedTimer making;
    making.start();
    if (!entry.row)
        entry.row = new CustomTIMUIKitHistoryMessageListItem(entry.message(), rowEnvironment(), m_body);
    entry.row->fitTo(width);
    const int height = heightOf(entry.row, width);
    m_passRowsNs += making.nsecsElapsed();
    m_measuredSum += height;
    ++m_measuredCount;
    const bool changed = height != entry.height || entry.measuredWidth != width;
    entry.height = height;
    entry.measuredWidth = width;
    return changed;
}

bool CustomTIMUIKitHistoryMessageList::remeasure()
{
    const int width = viewport()->width();
    bool changed = false;
    for (Entry& entry : m_entries) {
        if (!entry.row)
            continue;
        entry.row->fitTo(width);
        const int height = heightOf(entry.row, width);
        changed = changed || height != entry.height;
        entry.height = height;
        entry.measuredWidth = width;
    }
    return changed;
}

bool CustomTIMUIKitHistoryMessageList::takePrepared(
    const QString& key, const ChatMessage& message, QList<Entry>& entries)
{
    const auto prepared = key.isEmpty() ? m_prepared.end() : m_prepared.find(key);
    if (prepared == m_prepared.end() || !(prepared->message() == message))
        return false;
    Entry entry = std::move(*prepared);
    m_prepared.erase(prepared);
    if (entry.row && entry.row->isJumpTarget() != isJumpTarget(entry.message()))
        retire(entry);
    entries.append(std::move(entry));
    return true;
}

void CustomTIMUIKitHistoryMessageList::retire(Entry& entry)
{
    if (!entry.row)
        return;
    // A row may be the sender of the change being handled: it goes once
    // control is back in the event loop, a few each pass, as rows are made
    // (a jump leaves a screen of rows at once). It stays where it is until
    // then: taken out of the list, it would be styled again, all of it.
    entry.row->hide();
    m_retired.append(entry.row);
    entry.row = nullptr;
    if (!m_buryLater->isActive())
        m_buryLater->start();
}

void CustomTIMUIKitHistoryMessageList::buryRetired()
{
    while (!m_retired.isEmpty() && mayMakeRowsAhead()) {
        QElapsedTimer burying;
        burying.start();
        delete m_retired.takeFirst().data();
        m_passRowsNs += burying.nsecsElapsed();
    }
    if (!m_retired.isEmpty())
        m_buryLater->start();
}

void CustomTIMUIKitHistoryMessageList::computeTops()
{
    m_tops.resize(m_entries.size() + 1);
    int top = m_entries.isEmpty() ? 0 : TopMargin + (hasLoadingBand() ? LoadingBand : 0);
    for (int i = 0; i < m_entries.size(); ++i) {
        m_tops[i] = top;
        top += m_entries.at(i).height;
    }
    m_tops[m_entries.size()] = m_entries.isEmpty() ? 0 : top + BottomMargin + m_tongueRoom;
}

void CustomTIMUIKitHistoryMessageList::relayout()
{
    if (m_layingOut) {
        m_layoutAgain = true;
        return;
    }
    m_layingOut = true;
    QScrollBar* bar = verticalScrollBar();
    bool rowsLeft = false;
    for (int pass = 0; pass < 6; ++pass) {
        m_layoutAgain = false;
        const int viewHeight = viewport()->height();
        const int width = viewport()->width();
        computeTops();
        const int total = m_tops.last();
        const int maximum = std::max(0, total - viewHeight);
        int value = bar->value();
        if (m_atNewest) {
            value = maximum;
        } else {
            for (int i = 0; i < m_entries.size(); ++i) {
                if (m_entries.at(i).key == m_anchorKey) {
                    value = m_tops.at(i) - m_anchorOffset;
                    break;
                }
            }
        }
        value = std::clamp(value, 0, maximum);
        bar->setRange(0, maximum);
        bar->setPageStep(viewHeight);
        bar->setValue(value);
        m_body->setGeometry(0, -value, width, std::max(total, viewHeight));
        // Rows for the window round the view; the others go (voice rows stay,
        // so that a playing message keeps playing). The rows in view are made
        // at once; those beyond it, nearest first, while this pass of the
        // event loop has room for rows, and the rest on a later pass.
        const int from = value - CacheExtent;
        const int to = value + viewHeight + CacheExtent;
        bool changed = false;
        QList<std::pair<int, int>> ahead; // distance from the view, entry
        for (int i = 0; i < m_entries.size(); ++i) {
            Entry& entry = m_entries[i];
            const int top = m_tops.at(i);
            const int bottom = top + entry.height;
            const bool near = bottom > from && top < to;
            const bool inView = bottom > value && top < value + viewHeight;
            if (inView || (entry.row && (near || entry.message().elemType == ElemType::Sound)))
                changed = materialize(i) || changed;
            else if (near)
                ahead.append({ top >= value + viewHeight ? top - value - viewHeight : value - bottom, i });
            else if (entry.row)
                retire(entry);
        }
        std::sort(ahead.begin(), ahead.end());
        rowsLeft = false;
        for (const auto& [distance, index] : std::as_const(ahead)) {
            if (!mayMakeRowsAhead()) {
                rowsLeft = true;
                break;
            }
            changed = materialize(index) || changed;
        }
        if (!changed && !m_layoutAgain)
            break;
    }
    if (rowsLeft)
        m_fillLater->start();
    // The newest loaded row is near the view and newer messages exist: the
    // next page, soon while few were loaded that way.
    if (m_moreNewer && !m_loading && !m_entries.isEmpty() && m_entries.last().row)
        (m_newerCount < 10 ? m_newerSoon : m_newerLater)->call();
    placeRows();
    m_layingOut = false;
    rememberAnchor();
    updateTongue();
}

void CustomTIMUIKitHistoryMessageList::placeRows()
{
    const int width = viewport()->width();
    for (int i = 0; i < m_entries.size(); ++i) {
        CustomTIMUIKitHistoryMessageListItem* row = m_entries.at(i).row;
        if (!row)
            continue;
        row->setGeometry(0, m_tops.at(i), width, m_entries.at(i).height);
        if (row->isHidden())
            row->show();
    }
    m_loadingDots->adjustSize();
    m_loadingDots->setFixedHeight(LoadingBand - 8);
    m_loadingDots->move((viewport()->width() - m_loadingDots->width()) / 2, TopMargin);
    m_loadingDots->raise();
}

void CustomTIMUIKitHistoryMessageList::rememberAnchor()
{
    const int value = verticalScrollBar()->value();
    // The end of a stretch with a gap below it is not the newest end.
    m_atNewest = reachesNewest() && value >= verticalScrollBar()->maximum() - 10;
    m_anchorKey.clear();
    m_anchorOffset = 0;
    // The first message in view, not a divider: a page loaded above may take
    // the divider away (its messages come within minutes of the one below).
    int anchor = -1;
    for (int i = 0; i < m_entries.size() && i < m_tops.size(); ++i) {
        if (m_tops.at(i) + m_entries.at(i).height <= value)
            continue;
        if (anchor < 0)
            anchor = i;
        if (!isDivider(m_entries.at(i).message())) {
            anchor = i;
            break;
        }
    }
    if (anchor >= 0) {
        m_anchorKey = m_entries.at(anchor).key;
        m_anchorOffset = m_tops.at(anchor) - value;
    }
}

bool CustomTIMUIKitHistoryMessageList::isDivider(const ChatMessage& message)
{
    return message.elemType == ElemType::TimeDivider || message.elemType == ElemType::UnreadDivider;
}

bool CustomTIMUIKitHistoryMessageList::hasLoadingBand() const
{
    return m_moreOlder || (m_loading && m_loadingDirection == HistoryDirection::Older);
}

void CustomTIMUIKitHistoryMessageList::scrollToIndex(int index, ScrollPosition position)
{
    if (index < 0 || index >= m_entries.size())
        return;
    materialize(index);
    const int viewHeight = viewport()->height();
    m_atNewest = false;
    m_anchorKey = m_entries.at(index).key;
    m_anchorOffset = position == ScrollPosition::Middle ? (viewHeight - m_entries.at(index).height) / 2 : 0;
    relayout();
}

void CustomTIMUIKitHistoryMessageList::scrollContentsBy(int, int)
{
    m_body->move(0, -verticalScrollBar()->value());
    if (m_layingOut)
        return;
    // The reader scrolled: the place is where they are now.
    rememberAnchor();
    relayout();
    updateTongue();
}

void CustomTIMUIKitHistoryMessageList::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    m_notRead->setGeometry(viewport()->rect());
    relayout();
}

bool CustomTIMUIKitHistoryMessageList::eventFilter(QObject* watched, QEvent* event)
{
    // A row asked for a new size (its content changed, a picture arrived):
    // measure the rows again once the current work is done.
    if (watched == m_body && event->type() == QEvent::LayoutRequest && !m_remeasureQueued) {
        m_remeasureQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_remeasureQueued = false;
            if (remeasure())
                relayout();
        });
    }
    return QAbstractScrollArea::eventFilter(watched, event);
}

void CustomTIMUIKitHistoryMessageList::rebuild(bool keepBottomDistance, int newestChanged)
{
    // Messages to show (one that came, one written here): the pane is no longer empty.
    if (!m_messages.isEmpty())
        m_notRead->hide();
    const QString unreadBefore = m_firstUnreadKey;
    findFirstUnread();
    // When only the newest messages changed (one sent, one confirmed), the
    // entries up to the newest message that did not change stay as they are
    // and only those after it are made again: a message sent with thousands
    // shown costs its own entries, not a pass over all of them.
    int kept = 0; // entries at the start that stay
    qsizetype through = m_messages.size() - 1; // the oldest message gone through
    if (newestChanged >= 0 && m_firstUnreadKey == unreadBefore) {
        qsizetype stays = newestChanged;
        while (stays < m_messages.size() && m_hooks.isShown && !m_hooks.isShown(m_messages.at(stays)))
            ++stays;
        const QString key = stays < m_messages.size() ? keyOf(m_messages.at(stays)) : QString();
        for (qsizetype i = m_entries.size() - 1; i >= 0 && !key.isEmpty(); --i) {
            if (m_entries.at(i).key != key)
                continue;
            if (m_entries.at(i).message() == m_messages.at(stays)) {
                kept = int(i + 1);
                through = stays;
            }
            break;
        }
    }
    // Entries whose message did not change are taken over whole (row and
    // height), without copying the message: a new message or an older page
    // costs only the rows it brings, not the whole history again.
    QHash<QString, int> was;
    was.reserve(m_entries.size() - kept);
    for (int i = kept; i < m_entries.size(); ++i) {
        if (!m_entries.at(i).key.isEmpty() && !was.contains(m_entries.at(i).key))
            was.insert(m_entries.at(i).key, i);
    }
    QList<int> shown; // newest first, as in the loaded list
    shown.reserve(through + 1);
    for (int i = 0; i <= through; ++i) {
        if (!m_hooks.isShown || m_hooks.isShown(m_messages.at(i)))
            shown.append(i);
    }
    // Built in the list the last rebuild left, which keeps its room: a new
    // list of thousands of entries at every page costs more in fresh memory
    // than in work.
    QList<Entry>& entries = m_spareEntries;
    entries.clear();
    entries.reserve(shown.size() + shown.size() / 4 + 1);
    QList<int> unmeasured;
    // The entries that stay are held to what a whole rebuild does with them.
    for (int i = 0; i < kept; ++i) {
        Entry& entry = m_entries[i];
        if (entry.row && entry.row->isJumpTarget() != isJumpTarget(entry.message()))
            retire(entry);
        if (entry.measuredWidth == 0)
            unmeasured.append(i);
    }
    const auto add = [&](const ChatMessage& message) {
        const QString key = keyOf(message);
        const auto found = key.isEmpty() ? was.constEnd() : was.constFind(key);
        Entry* before = found == was.constEnd() ? nullptr : &m_entries[*found];
        if (before && before->key.isNull()) // already taken
            before = nullptr;
        if (before && before->message() == message) {
            Entry entry = std::move(*before);
            before->row = nullptr;
            before->key = QString();
            if (entry.row && entry.row->isJumpTarget() != isJumpTarget(entry.message()))
                retire(entry);
            if (entry.measuredWidth == 0)
                unmeasured.append(kept + entries.size());
            entries.append(std::move(entry));
            return;
        }
        if (!before && takePrepared(key, message, entries))
            return;
        Entry entry;
        entry.shared = std::make_shared<const ChatMessage>(message);
        entry.key = key;
        // A changed message keeps its old height as the estimate until its
        // new row is measured.
        entry.height = before ? before->height : estimate();
        if (before)
            before->key = QString();
        unmeasured.append(kept + entries.size());
        entries.append(std::move(entry));
    };
    // With entries kept, the oldest gone through is the newest of theirs: it
    // only tells whether the next one has a time divider above it.
    for (qsizetype k = shown.size() - (kept > 0 ? 2 : 1); k >= 0; --k) {
        const ChatMessage& message = m_messages.at(shown.at(k));
        const bool oldest = k == shown.size() - 1;
        if (oldest || message.timestamp - m_messages.at(shown.at(k + 1)).timestamp > ChatTimeDividers::GapSeconds)
            add(ChatTimeDividers::divider(message.timestamp));
        if (!m_firstUnreadKey.isEmpty() && keyOf(message) == m_firstUnreadKey)
            add(unreadDividerAt(message.timestamp));
        add(message);
    }
    for (qsizetype i = kept; i < m_entries.size(); ++i)
        retire(m_entries[i]);
    if (kept == 0) {
        m_entries.swap(entries);
    } else {
        m_entries.resize(kept);
        m_entries.append(std::move(entries));
    }
    m_spareEntries.clear();
    // A new page or message is measured at once, so that the heights above
    // the reader are exact when the reader gets there.
    if (unmeasured.size() <= MeasureAtOnce) {
        for (int index : std::as_const(unmeasured))
            materialize(index);
    }
    m_loadingDots->setVisible(m_loading && m_loadingDirection == HistoryDirection::Older);
    // At the newest message unless older ones came in above the reader.
    if (!keepBottomDistance)
        m_atNewest = true;
    relayout();
    emit changed();
}

bool CustomTIMUIKitHistoryMessageList::insertOlder(const QList<ChatMessage>& added)
{
    // The entries as a rebuild would make them, without going through the
    // thousands already there: the page's own entries go on top, and the time
    // divider above the message that was the oldest goes when the page's
    // newest came within minutes of it.
    int firstOld = 0;
    while (firstOld < m_entries.size() && isDivider(m_entries.at(firstOld).message()))
        ++firstOld;
    if (firstOld >= m_entries.size() || m_entries.first().message().elemType != ElemType::TimeDivider)
        return false;
    QList<const ChatMessage*> page; // oldest first
    page.reserve(added.size());
    for (auto it = added.crbegin(); it != added.crend(); ++it) {
        if (!m_hooks.isShown || m_hooks.isShown(*it))
            page.append(&*it);
    }
    const QString unreadBefore = m_firstUnreadKey;
    findFirstUnread();
    if (m_firstUnreadKey != unreadBefore
        && std::none_of(page.cbegin(), page.cend(),
            [this](const ChatMessage* message) { return keyOf(*message) == m_firstUnreadKey; }))
        return false; // the divider goes above a message already shown
    QList<Entry> entries;
    entries.reserve(page.size() * 2 + 1 + m_entries.size());
    QList<int> unmeasured;
    const auto add = [&](const ChatMessage& message) {
        const QString key = keyOf(message);
        if (takePrepared(key, message, entries))
            return;
        Entry entry;
        entry.shared = std::make_shared<const ChatMessage>(message);
        entry.key = key;
        entry.height = estimate();
        unmeasured.append(entries.size());
        entries.append(std::move(entry));
    };
    for (qsizetype k = 0; k < page.size(); ++k) {
        const ChatMessage& message = *page.at(k);
        if (k == 0 || message.timestamp - page.at(k - 1)->timestamp > ChatTimeDividers::GapSeconds)
            add(ChatTimeDividers::divider(message.timestamp));
        if (!m_firstUnreadKey.isEmpty() && keyOf(message) == m_firstUnreadKey)
            add(unreadDividerAt(message.timestamp));
        add(message);
    }
    if (!page.isEmpty()
        && m_entries.at(firstOld).message().timestamp - page.last()->timestamp <= ChatTimeDividers::GapSeconds) {
        retire(m_entries.first());
        m_entries.removeFirst();
    }
    // A jump may have changed its target since the rows were made; entries
    // still estimated are measured with the page's, as a rebuild would.
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        Entry& entry = m_entries[i];
        if (entry.row && entry.row->isJumpTarget() != isJumpTarget(entry.message()))
            retire(entry);
        if (entry.measuredWidth == 0)
            unmeasured.append(int(entries.size() + i));
    }
    entries.append(std::move(m_entries));
    m_entries.swap(entries);
    if (unmeasured.size() <= MeasureAtOnce) {
        for (int index : std::as_const(unmeasured))
            materialize(index);
    }
    m_loadingDots->setVisible(m_loading && m_loadingDirection == HistoryDirection::Older);
    relayout();
    emit changed();
    return true;
}

void CustomTIMUIKitHistoryMessageList::acknowledge(const QList<ChatMessage>& messages)
{
    // The senders in a group learn that the user read what they asked about,
    // when the user shows read states too.
    if (m_conversation.type == ConversationType::Group && m_env.showReadState && m_env.receipts)
        m_env.receipts->acknowledge(messages);
}

void CustomTIMUIKitHistoryMessageList::markRead()
{
    if (!m_conversation.conversationID.isEmpty())
        QCoro::connect(ChatKitCore::instance().sdk().markConversationRead(m_conversation.conversationID), this,
            [](const ChatResult<>&) {});
}
