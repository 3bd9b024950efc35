/*
 * Shows one conversation as a scrolling history that keeps row widgets mainly near the view.
 * m_messages holds the loaded messages newest first; rebuild() turns the shown ones into
 * m_entries, oldest first with time dividers, and relayout() positions them and creates or retires
 * their rows. Pages from load() and SDK events change m_messages and then go through rebuild().
 * The scroll place is kept as an anchor entry or as the newest end, not as a pixel value, so it
 * survives height changes. A jump to a message not yet loaded can stay pending and is taken up
 * again after a page arrives.
 */
#include "utils/tximUtils/custom_ui/CustomTIMUIKitHistoryMessageList.h"

#include "platform/chat/ChatTypes.h"
#include "platform/chat/kit/ChatKitCore.h"
#include "platform/chat/kit/ChatThemeModel.h"
#include "platform/chat/kit/ChatTimeDividers.h"
#include "platform/chat/kit/ChatTranslation.h"
#include "widgets/CustomSnackbar.h"

#include <QDateTime>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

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
    // Layout requests from the rows arrive at the body; eventFilter() turns them into a new
    // measurement.
    m_body->installEventFilter(this);
    m_loadingDots = new QLabel(QStringLiteral("• • •"), viewport());
    m_loadingDots->setObjectName(QStringLiteral("loadingDots"));
    m_loadingDots->setAlignment(Qt::AlignHCenter);
    m_loadingDots->setProperty("kind", QStringLiteral("weak"));
    m_loadingDots->hide();
    m_tongue = new QToolButton(viewport());
    m_tongue->setObjectName(QStringLiteral("jumpTongue"));
    m_tongue->setProperty("kind", QStringLiteral("secondary"));
    m_tongue->setCursor(Qt::PointingHandCursor);
    m_tongue->hide();
    connect(m_tongue, &QToolButton::clicked, this, &CustomTIMUIKitHistoryMessageList::onTongue);
    // Only the reader's own scrolling (wheel, keys, the slider) loads older
    // messages, not the list settling after a rebuild.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int) {
        // actionTriggered comes before the bar's value is updated, so the slider position is the
        // one to read. A list with 10 pixels or less to scroll would count as at the top all the
        // time, hence the second test.
        if (verticalScrollBar()->sliderPosition() <= 10 && verticalScrollBar()->maximum() > 10)
            loadOlder();
    });
    ChatKitCore::instance().sdk().addMessageListener(this);
}

CustomTIMUIKitHistoryMessageList::~CustomTIMUIKitHistoryMessageList()
{
    // The SDK was given this raw pointer in the constructor, so it has to be taken back before the
    // object goes.
    ChatKitCore::instance().sdk().removeMessageListener(this);
}

// Only stores the environment. Rows that exist keep the copy they were built with; rows made later
// get the new one through rowEnvironment().
void CustomTIMUIKitHistoryMessageList::setEnvironment(const CustomTIMUIKitHistoryMessageListItem::Environment& env)
{
    m_env = env;
}

// The identity used to find duplicates and to carry rows over a rebuild. A message without a msgID
// falls back on its id; with neither, the key is empty and callers treat it as matching nothing.
QString CustomTIMUIKitHistoryMessageList::keyOf(const ChatMessage& message)
{
    return message.msgID.isEmpty() ? message.id : message.msgID;
}

void CustomTIMUIKitHistoryMessageList::open(const ChatConversation& conversation)
{
    // A load still waiting for the previous conversation compares its own generation with this one
    // and drops its page.
    ++m_generation;
    m_conversation = conversation;
    m_open = true;
    m_messages.clear();
    m_moreOlder = false;
    m_loading = false;
    m_jumpMsgID.clear();
    m_pendingJump.clear();
    m_pendingSeq.clear();
    m_newWhileAway = 0;
    m_mentions.clear();
    // Mentions of the user (1), of all (2) or both (3).
    for (const ChatGroupAtInfo& info : conversation.groupAtInfoList) {
        if (info.atType >= AtType::AtMe && info.atType <= AtType::AtAllAtMe)
            m_mentions.append(info);
    }
    // Clears the old conversation's rows at once, before the first page is asked for; load() then
    // shows the loading dots.
    rebuild(false);
    load(m_generation, std::nullopt);
    markRead();
}

// Asks for the page before the oldest loaded message. The list is newest first, so the search runs
// from its back, passing over messages that have no msgID to name in the query.
void CustomTIMUIKitHistoryMessageList::loadOlder()
{
    if (!m_open || m_loading || !m_moreOlder)
        return;
    std::optional<QString> oldest;
    for (auto it = m_messages.crbegin(); it != m_messages.crend(); ++it) {
        if (!it->msgID.isEmpty()) {
            oldest = it->msgID;
            break;
        }
    }
    load(m_generation, oldest);
}

// Fetches one page older than lastMsgID, or the newest page when none is given, merges it into
// m_messages and resumes a pending jump. The generation is fixed by the caller, so a page that
// comes after another open() is thrown away.
QCoro::Task<> CustomTIMUIKitHistoryMessageList::load(quint64 generation, std::optional<QString> lastMsgID, int count)
{
    QPointer<CustomTIMUIKitHistoryMessageList> self(this);
    const bool first = !lastMsgID.has_value();
    // The direction's flag is cleared while its load runs, as the kit does.
    const bool moreBefore = m_moreOlder;
    m_moreOlder = false;
    m_loading = true;
    if (m_loadingDots)
        m_loadingDots->show();
    ChatHistoryQuery query;
    if (m_conversation.type == ConversationType::Group)
        query.groupID = m_conversation.groupID;
    else
        query.userID = m_conversation.userID;
    query.count = count;
    query.direction = HistoryDirection::Older;
    query.lastMsgID = lastMsgID;
    const ChatResult<QList<ChatMessage>> page = co_await ChatKitCore::instance().sdk().getHistoryMessageList(query);
    // The list may have been destroyed or reopened during the wait. self is tested first, since
    // reading m_generation needs a living object.
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    if (!page.ok()) {
        // One failure must not end the history: the next scroll tries again.
        m_moreOlder = first ? true : moreBefore;
        if (m_loadingDots)
            m_loadingDots->hide();
        // A jump waiting for this page cannot go on, so it is given up and the reader is told.
        if (!m_pendingJump.isEmpty() || !m_pendingSeq.isEmpty()) {
            m_pendingJump.clear();
            m_pendingSeq.clear();
            showErrorToast(this, CannotFindText);
        }
        co_return;
    }
    // Pages can overlap with messages that arrived live, so known keys are skipped. New ones go to
    // the back, which is the older end. Messages with an empty key cannot be compared and are
    // added as they are.
    for (const ChatMessage& message : page.data) {
        const QString key = keyOf(message);
        bool known = false;
        for (const ChatMessage& have : std::as_const(m_messages))
            known = known || (!key.isEmpty() && keyOf(have) == key);
        if (!known)
            m_messages.append(message);
    }
    // A full page means there may be more: 40 of 40 keeps older loading on, 12 of 40 ends it. If
    // the history ends exactly on a full page, the next load brings an empty page and ends it
    // then. This is set before the pending jump below, which reads it.
    m_moreOlder = page.data.size() >= count;
    rebuild(!first);
    if (!m_pendingJump.isEmpty())
        jumpTo(QString(m_pendingJump)); // a copy: the jump clears the pending id
    else if (!m_pendingSeq.isEmpty())
        jumpToSeq(QString(m_pendingSeq));
}

// A group message must carry this group's id. In a one-to-one chat, a message with any group id is
// refused, and the peer may be named either as sender or as userID.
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

void CustomTIMUIKitHistoryMessageList::onRecvNewMessage(const ChatMessage& message)
{
    if (!belongsHere(message))
        return;
    if (m_hooks.beforeAdd)
        m_hooks.beforeAdd(message);
    // Counted before upsert(), because the layout it causes draws the tongue from this number.
    // Messages hidden by the hook are not counted, as the reader would not find them.
    if (!m_atNewest && (!m_hooks.isShown || m_hooks.isShown(message)))
        ++m_newWhileAway;
    upsert(message);
    markRead();
}

// The message stays in the list and only its status changes, so the rebuild can draw it anew in
// the same place.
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

// Replaces a loaded message in place. One that is not loaded is ignored here, as its position in
// the history is unknown.
void CustomTIMUIKitHistoryMessageList::onRecvMessageModified(const ChatMessage& message)
{
    for (ChatMessage& have : m_messages) {
        if (!message.msgID.isEmpty() && have.msgID == message.msgID) {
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
            // A missing isSelf counts as the user's own message and a missing isPeerRead as
            // unread. Messages already marked are passed over, so a repeated receipt causes no
            // rebuild.
            if (message.isSelf.value_or(true) && !message.isPeerRead.value_or(false)) {
                message.isPeerRead = true;
                any = true;
            }
        }
    }
    if (any)
        rebuild(true);
}

// Replaces a message that is already listed, or adds it as the newest. The id is compared as well
// as the key, because keyOf() changes once a message listed under its id gains a msgID; by key
// alone it would then appear twice.
void CustomTIMUIKitHistoryMessageList::upsert(const ChatMessage& message)
{
    const QString key = keyOf(message);
    for (ChatMessage& have : m_messages) {
        if ((!message.id.isEmpty() && have.id == message.id) || (!key.isEmpty() && keyOf(have) == key)) {
            have = message;
            rebuild(true);
            return;
        }
    }
    // Read before the insertion, since the rebuild changes the scroll range. A reader at the
    // bottom follows the new message; one further up stays in place.
    const bool bottom = isAtBottom();
    m_messages.prepend(message);
    rebuild(!bottom);
}

void CustomTIMUIKitHistoryMessageList::removeMessage(const QString& msgID)
{
    const qsizetype removed
        = m_messages.removeIf([&msgID](const ChatMessage& message) { return message.msgID == msgID; });
    if (removed > 0)
        rebuild(true);
}

void CustomTIMUIKitHistoryMessageList::jumpTo(const QString& msgID)
{
    if (msgID.isEmpty())
        return;
    if (indexOf(msgID) >= 0) {
        m_pendingJump.clear();
        // Rebuilds the list so that the target's row is made anew with its jump state; the index
        // is looked up again afterwards.
        setJumpTarget(msgID);
        // The rebuilt row of the target, in the middle of the view.
        scrollToIndex(indexOf(msgID), ScrollPosition::Middle);
        return;
    }
    if (!m_moreOlder) {
        m_pendingJump.clear();
        showErrorToast(this, CannotFindText);
        return;
    }
    m_pendingJump = msgID;
    if (m_loading)
        return;
    std::optional<QString> oldest;
    for (auto it = m_messages.crbegin(); it != m_messages.crend(); ++it) {
        if (!it->msgID.isEmpty()) {
            oldest = it->msgID;
            break;
        }
    }
    load(m_generation, oldest, 40);
}

// Jumps by sequence number. With 120 to 160 loaded, 130 is searched for in the entries, while 100
// needs older pages first and waits in m_pendingSeq. A number inside the loaded range that is not
// among the entries ends in the error toast.
void CustomTIMUIKitHistoryMessageList::jumpToSeq(const QString& seq)
{
    m_pendingSeq.clear();
    bool readable = false;
    const qint64 target = seq.toLongLong(&readable);
    if (!readable) {
        showErrorToast(this, CannotFindText);
        return;
    }
    // Entries run oldest first, so the first readable number is taken as the oldest one loaded.
    std::optional<qint64> oldest;
    for (const Entry& entry : std::as_const(m_entries)) {
        if (entry.message.seq && !entry.message.seq->isEmpty()) {
            bool ok = false;
            const qint64 value = entry.message.seq->toLongLong(&ok);
            if (ok) {
                oldest = value;
                break;
            }
        }
    }
    // Older than everything loaded (or nothing loaded carries a number):
    // older pages until it is there or the history ends.
    if (!oldest || target < *oldest) {
        if (!m_moreOlder) {
            showErrorToast(this, CannotFindText);
            return;
        }
        m_pendingSeq = seq;
        if (m_loading)
            return;
        std::optional<QString> from;
        for (auto it = m_messages.crbegin(); it != m_messages.crend(); ++it) {
            if (!it->msgID.isEmpty()) {
                from = it->msgID;
                break;
            }
        }
        load(m_generation, from, 40);
        return;
    }
    for (int i = 0; i < m_entries.size(); ++i) {
        const ChatMessage& message = m_entries.at(i).message;
        if (message.elemType == ElemType::TimeDivider || !message.seq || message.seq->toLongLong() != target)
            continue;
        if (!message.msgID.isEmpty()) {
            // This has to be a copy: setJumpTarget() rebuilds m_entries, which leaves the message
            // reference pointing at replaced storage.
            const QString msgID = message.msgID;
            setJumpTarget(msgID);
            scrollToIndex(indexOf(msgID), ScrollPosition::Middle);
        } else {
            // Without a msgID there is nothing to mark as jump target, so the list only scrolls.
            // No rebuild happened, so i is still valid.
            scrollToIndex(i, ScrollPosition::Middle);
        }
        return;
    }
    showErrorToast(this, CannotFindText);
}

void CustomTIMUIKitHistoryMessageList::scrollToNewest()
{
    // With this flag set, relayout() ignores the anchor and puts the bar at its maximum, again in
    // each pass as the row heights become known.
    m_atNewest = true;
    relayout();
}

void CustomTIMUIKitHistoryMessageList::onTongue()
{
    // Each click uses up one mention, in list order; once none are left, a click goes to the
    // newest message. The tongue is updated before the jump, so that it already speaks of what the
    // next click does.
    if (!m_mentions.isEmpty()) {
        const ChatGroupAtInfo next = m_mentions.takeFirst();
        updateTongue();
        jumpToSeq(QString::number(next.seq));
        return;
    }
    scrollToNewest();
}

// Chooses the tongue's text by rank: waiting mentions, then new messages, then the plain way back.
// The last one appears only when more than a view's height lies below: with a maximum of 3000 and
// a view 600 high, at values under 2400. With no text the tongue is hidden.
void CustomTIMUIKitHistoryMessageList::updateTongue()
{
    if (m_atNewest)
        m_newWhileAway = 0;
    QString text;
    if (!m_mentions.isEmpty()) {
        // Only a mention of all alone gets the general text; one that also names the user counts
        // as personal.
        text = ChatTranslation::tr(m_mentions.first().atType == AtType::AtAll ? MentionedAllText : MentionedText);
    } else if (m_newWhileAway > 0) {
        text = ChatTranslation::tr(NewMessagesText,
            ChatTranslation::Options { { QStringLiteral("option1"), QString::number(m_newWhileAway) } });
    } else if (!m_atNewest && verticalScrollBar()->maximum() - verticalScrollBar()->value() > viewport()->height()) {
        text = ChatTranslation::tr(NewestText);
    }
    if (text.isEmpty()) {
        m_tongue->hide();
        return;
    }
    m_tongue->setText(text);
    m_tongue->adjustSize();
    // Needs the size that adjustSize() has just set for the new text.
    m_tongue->move(viewport()->width() - m_tongue->width() - 12, viewport()->height() - m_tongue->height() - 12);
    m_tongue->raise();
    m_tongue->show();
}

// Marks the message and rebuilds, as rebuild() replaces rows whose jump state no longer fits. The
// reader's place is kept; scrolling is left to the caller.
void CustomTIMUIKitHistoryMessageList::setJumpTarget(const QString& msgID)
{
    m_jumpMsgID = msgID;
    rebuild(true);
}

// The loaded messages that pass the hook, newest first and without dividers; entries() gives them
// oldest first with dividers.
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
        list.append(entry.message);
    return list;
}

// Only entries with a live widget appear here, so the list is usually shorter than entries() and
// its positions are not entry indexes.
QList<CustomTIMUIKitHistoryMessageListItem*> CustomTIMUIKitHistoryMessageList::rows() const
{
    QList<CustomTIMUIKitHistoryMessageListItem*> live;
    for (const Entry& entry : m_entries) {
        if (entry.row)
            live.append(entry.row);
    }
    return live;
}

// The index is into m_entries, dividers included, and holds only until the next rebuild.
int CustomTIMUIKitHistoryMessageList::indexOf(const QString& msgID) const
{
    if (msgID.isEmpty())
        return -1;
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_entries.at(i).message.msgID == msgID)
            return i;
    }
    return -1;
}

// The rectangle is in the body's coordinates, not the viewport's. For an entry that was never
// measured, the height is an estimate. An index out of range gives an empty rectangle.
QRect CustomTIMUIKitHistoryMessageList::entryRect(int index) const
{
    if (index < 0 || index >= m_entries.size() || index >= m_tops.size())
        return QRect();
    return QRect(0, m_tops.at(index), viewport()->width(), m_entries.at(index).height);
}

bool CustomTIMUIKitHistoryMessageList::isAtBottom() const
{
    // Ten pixels of slack: with a maximum of 500, any value from 490 counts as the bottom.
    return verticalScrollBar()->value() >= verticalScrollBar()->maximum() - 10;
}

bool CustomTIMUIKitHistoryMessageList::isJumpTarget(const ChatMessage& message) const
{
    return !message.msgID.isEmpty() && message.msgID == m_jumpMsgID;
}

// Copies the stored environment and fills in what depends on the list at this moment. The
// callbacks hold a QPointer because a retired row is no longer a child of the list and may outlive
// it. They need a non-const list, as they clear the jump mark or start a jump.
CustomTIMUIKitHistoryMessageListItem::Environment CustomTIMUIKitHistoryMessageList::rowEnvironment() const
{
    CustomTIMUIKitHistoryMessageListItem::Environment env = m_env;
    env.isGroup = m_conversation.type == ConversationType::Group;
    env.jumpMsgID = m_jumpMsgID;
    env.windowWidth = window() ? window()->width() : 1000;
    QPointer<CustomTIMUIKitHistoryMessageList> self(const_cast<CustomTIMUIKitHistoryMessageList*>(this));
    // Clears only the remembered id, without a rebuild, so the live row is left as it is.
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
constexpr int BottomMargin = 8;
constexpr int FirstEstimate = 56;
// New entries up to this many are measured at once (a page or two); more
// (a width change) are measured as they come near the view.
constexpr int MeasureAtOnce = 120;

int heightOf(QWidget* row, int width)
{
    // Fonts and margins from the style must be applied first, or a row not yet shown would report
    // a wrong size.
    row->ensurePolished();
    // Wrapped text makes the height depend on the width, so the size hint is used only for rows
    // without that dependence.
    const int height = row->hasHeightForWidth() ? row->heightForWidth(width) : row->sizeHint().height();
    return std::max(height, row->minimumSizeHint().height());
}
} // namespace

// The height assumed for an unmeasured entry is the mean of the measurements so far: 40, 60 and 80
// give 60. Before the first measurement it is FirstEstimate.
int CustomTIMUIKitHistoryMessageList::estimate() const
{
    return m_measuredCount > 0 ? static_cast<int>(m_measuredSum / m_measuredCount) : FirstEstimate;
}

// Makes sure the entry has a row measured at the current width. It returns true when the height or
// the measured width changed, which tells relayout() that the positions it computed may be off. A
// row already measured at this width costs nothing.
bool CustomTIMUIKitHistoryMessageList::materialize(int index)
{
    Entry& entry = m_entries[index];
    const int width = viewport()->width();
    if (!entry.row)
        entry.row = new CustomTIMUIKitHistoryMessageListItem(entry.message, rowEnvironment(), m_body);
    else if (entry.measuredWidth == width)
        return false;
    const int height = heightOf(entry.row, width);
    m_measuredSum += height;
    ++m_measuredCount;
    const bool changed = height != entry.height || entry.measuredWidth != width;
    entry.height = height;
    entry.measuredWidth = width;
    return changed;
}

// Measures every live row again, even at an unchanged width, because its content may have changed.
// Entries without a row keep their last height.
bool CustomTIMUIKitHistoryMessageList::remeasure()
{
    const int width = viewport()->width();
    bool changed = false;
    for (Entry& entry : m_entries) {
        if (!entry.row)
            continue;
        const int height = heightOf(entry.row, width);
        changed = changed || height != entry.height;
        entry.height = height;
        entry.measuredWidth = width;
    }
    return changed;
}

// Drops the row but leaves the entry's height and measured width, so the entries around it do not
// move while it has no widget.
void CustomTIMUIKitHistoryMessageList::retire(Entry& entry)
{
    if (!entry.row)
        return;
    // A row may be the sender of the change being handled: it goes once
    // control is back in the event loop.
    entry.row->hide();
    entry.row->setParent(nullptr);
    entry.row->deleteLater();
    entry.row = nullptr;
}

// Fills one more position than there are entries; the last holds the total height. Heights 40 and
// 60 give 8, 48 and a total of 116, margins included. An empty list still gets a single 0, so
// m_tops.last() is valid after this.
void CustomTIMUIKitHistoryMessageList::computeTops()
{
    m_tops.resize(m_entries.size() + 1);
    int top = m_entries.isEmpty() ? 0 : TopMargin;
    for (int i = 0; i < m_entries.size(); ++i) {
        m_tops[i] = top;
        top += m_entries.at(i).height;
    }
    m_tops[m_entries.size()] = m_entries.isEmpty() ? 0 : top + BottomMargin;
}

// Settles scroll range, scroll position and live rows together. Measuring a row can replace an
// estimate and so shift everything below it, so the work is repeated until a pass changes nothing,
// at most six times. Rows get their final geometry only after that.
void CustomTIMUIKitHistoryMessageList::relayout()
{
    // Setting the bar or creating rows can lead back here. The nested call only asks the running
    // one for another pass.
    if (m_layingOut) {
        m_layoutAgain = true;
        return;
    }
    m_layingOut = true;
    QScrollBar* bar = verticalScrollBar();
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
                    // Puts the anchor back where the reader had it. With an offset of -30, a top
                    // of 500 gives 530; if 200 pixels of older rows come in above, the top is 700
                    // and the value 730.
                    value = m_tops.at(i) - m_anchorOffset;
                    break;
                }
            }
        }
        value = std::clamp(value, 0, maximum);
        // The range comes first, as the bar would clamp the new value to the old one. The
        // scrollContentsBy() calls that result return early while m_layingOut is set, so they
        // cannot overwrite the anchor.
        bar->setRange(0, maximum);
        bar->setPageStep(viewHeight);
        bar->setValue(value);
        m_body->setGeometry(0, -value, width, std::max(total, viewHeight));
        // Rows for the window round the view; the others go (voice rows stay,
        // so that a playing message keeps playing).
        const int from = value - CacheExtent;
        const int to = value + viewHeight + CacheExtent;
        bool changed = false;
        for (int i = 0; i < m_entries.size(); ++i) {
            Entry& entry = m_entries[i];
            const bool near = m_tops.at(i) + entry.height > from && m_tops.at(i) < to;
            if (near || (entry.row && entry.message.elemType == ElemType::Sound))
                changed = materialize(i) || changed;
            else if (entry.row)
                retire(entry);
        }
        if (!changed && !m_layoutAgain)
            break;
    }
    placeRows();
    m_layingOut = false;
    // The value may have been clamped away from the wanted place, so the anchor is taken again
    // from where the view really ended up.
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
        // The geometry is set before the first show, so a new row does not flash in the body's
        // corner.
        row->setGeometry(0, m_tops.at(i), width, m_entries.at(i).height);
        if (row->isHidden())
            row->show();
    }
    m_loadingDots->adjustSize();
    m_loadingDots->move((viewport()->width() - m_loadingDots->width()) / 2, 8);
    m_loadingDots->raise();
}

// Takes the first entry that reaches below the view's top edge. With tops 8 and 48, heights 40 and
// 60 and a value of 60, the first ends at 48, so the second is the anchor with offset -12. The key
// is stored rather than the index, which an older page would shift.
void CustomTIMUIKitHistoryMessageList::rememberAnchor()
{
    const int value = verticalScrollBar()->value();
    m_atNewest = value >= verticalScrollBar()->maximum() - 10;
    m_anchorKey.clear();
    m_anchorOffset = 0;
    for (int i = 0; i < m_entries.size() && i < m_tops.size(); ++i) {
        if (m_tops.at(i) + m_entries.at(i).height > value) {
            m_anchorKey = m_entries.at(i).key;
            m_anchorOffset = m_tops.at(i) - value;
            return;
        }
    }
}

void CustomTIMUIKitHistoryMessageList::scrollToIndex(int index, ScrollPosition position)
{
    if (index < 0 || index >= m_entries.size())
        return;
    // Centring needs the real height, not the estimate, so the row is made first.
    materialize(index);
    const int viewHeight = viewport()->height();
    m_atNewest = false;
    m_anchorKey = m_entries.at(index).key;
    // A row 100 high in a view of 600 gets offset 250, so its top lies 250 below the view's top.
    // Near either end of the history, relayout() clamps this.
    m_anchorOffset = position == ScrollPosition::Middle ? (viewHeight - m_entries.at(index).height) / 2 : 0;
    relayout();
}

// Moves the body itself, then lets relayout() create the rows that came near. The anchor must be
// taken before that, or relayout() would pull the view back to the old place.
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
    // A new width makes the measured heights stale. Rows near the view are measured again now, the
    // rest when they come near.
    relayout();
}

bool CustomTIMUIKitHistoryMessageList::eventFilter(QObject* watched, QEvent* event)
{
    // A row asked for a new size (its content changed, a picture arrived):
    // measure the rows again once the current work is done.
    if (watched == m_body && event->type() == QEvent::LayoutRequest && !m_remeasureQueued) {
        // Many rows can ask in one turn; the flag folds their requests into a single measurement.
        m_remeasureQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_remeasureQueued = false;
            if (remeasure())
                relayout();
        });
    }
    // The event is only watched, not swallowed.
    return QAbstractScrollArea::eventFilter(watched, event);
}

// Makes m_entries anew from m_messages and lays the list out. With false the view goes to the
// newest message; with true it stays as it was, at the newest end or at the anchor.
void CustomTIMUIKitHistoryMessageList::rebuild(bool keepBottomDistance)
{
    // Entries whose message did not change are taken over whole (row and
    // height), without copying the message: a new message or an older page
    // costs only the rows it brings, not the whole history again.
    QHash<QString, int> was;
    was.reserve(m_entries.size());
    for (int i = 0; i < m_entries.size(); ++i) {
        if (!m_entries.at(i).key.isEmpty() && !was.contains(m_entries.at(i).key))
            was.insert(m_entries.at(i).key, i);
    }
    QList<int> shown; // newest first, as in the loaded list
    shown.reserve(m_messages.size());
    for (int i = 0; i < m_messages.size(); ++i) {
        if (!m_hooks.isShown || m_hooks.isShown(m_messages.at(i)))
            shown.append(i);
    }
    QList<Entry> entries;
    entries.reserve(shown.size() + shown.size() / 4 + 1);
    QList<int> unmeasured;
    const auto add = [&](const ChatMessage& message) {
        const QString key = keyOf(message);
        const auto found = key.isEmpty() ? was.constEnd() : was.constFind(key);
        Entry* before = found == was.constEnd() ? nullptr : &m_entries[*found];
        // A null key marks an entry that was already used, so two messages with one key cannot
        // share a row.
        if (before && before->key.isNull()) // already taken
            before = nullptr;
        if (before && before->message == message) {
            Entry entry = std::move(*before);
            // The row now belongs to the new entry. Without this, the clean-up loop below would
            // retire it as well.
            before->row = nullptr;
            before->key = QString();
            // A row is built with its jump state, so one whose state changed is dropped and made
            // again when needed.
            if (entry.row && entry.row->isJumpTarget() != isJumpTarget(entry.message))
                retire(entry);
            if (entry.measuredWidth == 0)
                unmeasured.append(entries.size());
            entries.append(std::move(entry));
            return;
        }
        Entry entry;
        entry.message = message;
        entry.key = key;
        // A changed message keeps its old height as the estimate until its
        // new row is measured.
        entry.height = before ? before->height : estimate();
        // Only the key is cleared here; the old row stays with the old entry and is retired below.
        if (before)
            before->key = QString();
        unmeasured.append(entries.size());
        entries.append(std::move(entry));
    };
    // Runs from the oldest shown message to the newest, so that entries come out in reading order.
    for (qsizetype k = shown.size() - 1; k >= 0; --k) {
        const ChatMessage& message = m_messages.at(shown.at(k));
        const bool oldest = k == shown.size() - 1;
        // Index k + 1 is the next older shown message, so gaps are measured between visible
        // neighbours. The oldest one has no neighbour and gets a divider in any case.
        if (oldest || message.timestamp - m_messages.at(shown.at(k + 1)).timestamp > ChatTimeDividers::GapSeconds)
            add(ChatTimeDividers::divider(message.timestamp));
        add(message);
    }
    // What still has a row here was removed, hidden or replaced by a changed message.
    for (Entry& before : m_entries)
        retire(before);
    m_entries = std::move(entries);
    // A new page or message is measured at once, so that the heights above
    // the reader are exact when the reader gets there.
    if (unmeasured.size() <= MeasureAtOnce) {
        // Has to follow the assignment above, since materialize() works on m_entries by index.
        for (int index : std::as_const(unmeasured))
            materialize(index);
    }
    m_loadingDots->setVisible(m_loading);
    // At the newest message unless older ones came in above the reader.
    if (!keepBottomDistance)
        m_atNewest = true;
    relayout();
    // Sent after the layout, so a listener that asks for rows or rectangles gets the new ones.
    emit changed();
}

// Tells the SDK that the open conversation was read, after opening and after each new message that
// belongs here. The outcome is ignored, and a conversation without an id is passed over.
void CustomTIMUIKitHistoryMessageList::markRead()
{
    if (!m_conversation.conversationID.isEmpty())
        QCoro::connect(ChatKitCore::instance().sdk().markConversationRead(m_conversation.conversationID), this,
            [](const ChatResult<>&) {});
}
