#include "utils/tximUtils/custom_ui/CustomTIMUIKitHistoryMessageList.h"

#include "platform/chat/ChatTypes.h"
#include "platform/chat/kit/ChatKitCore.h"
#include "platform/chat/kit/ChatThemeModel.h"
#include "platform/chat/kit/ChatTimeDividers.h"
#include "widgets/CustomSnackbar.h"

#include <QDateTime>
#include <QLabel>
#include <QMultiHash>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

using namespace kolvane::chat;

CustomTIMUIKitHistoryMessageList::CustomTIMUIKitHistoryMessageList(QWidget* parent)
    : QScrollArea(parent)
{
    setObjectName(QStringLiteral("historyList"));
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("historyBody"));
    m_column = new QVBoxLayout(m_body);
    m_column->setContentsMargins(0, 8, 0, 8);
    m_column->setSpacing(0);
    setWidget(m_body);
    m_loadingDots = new QLabel(QStringLiteral("• • •"), m_body);
    m_loadingDots->setObjectName(QStringLiteral("loadingDots"));
    m_loadingDots->setAlignment(Qt::AlignHCenter);
    m_loadingDots->setProperty("kind", QStringLiteral("weak"));
    m_loadingDots->hide();
    // Only the reader's own scrolling (wheel, keys, the slider) loads older
    // messages, not the list settling after a rebuild.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int) {
        if (verticalScrollBar()->sliderPosition() <= 10 && verticalScrollBar()->maximum() > 10)
            loadOlder();
    });
    // The reader's place is kept as a distance from the newest end: new rows
    // and pages laid out later keep it (0: stay at the newest message).
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this,
        [this](int, int max) { verticalScrollBar()->setValue(max - m_fromBottom); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this,
        [this](int value) { m_fromBottom = std::max(0, verticalScrollBar()->maximum() - value); });
    ChatKitCore::instance().sdk().addMessageListener(this);
}

CustomTIMUIKitHistoryMessageList::~CustomTIMUIKitHistoryMessageList()
{
    ChatKitCore::instance().sdk().removeMessageListener(this);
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
    m_messages.clear();
    m_moreOlder = false;
    m_loading = false;
    m_jumpMsgID.clear();
    m_pendingJump.clear();
    rebuild(false);
    load(m_generation, std::nullopt);
    markRead();
}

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
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    if (!page.ok()) {
        // One failure must not end the history: the next scroll tries again.
        m_moreOlder = first ? true : moreBefore;
        if (m_loadingDots)
            m_loadingDots->hide();
        if (!m_pendingJump.isEmpty()) {
            m_pendingJump.clear();
            showErrorToast(this, CannotFindText);
        }
        co_return;
    }
    for (const ChatMessage& message : page.data) {
        const QString key = keyOf(message);
        bool known = false;
        for (const ChatMessage& have : std::as_const(m_messages))
            known = known || (!key.isEmpty() && keyOf(have) == key);
        if (!known)
            m_messages.append(message);
    }
    m_moreOlder = page.data.size() >= count;
    rebuild(!first);
    if (!m_pendingJump.isEmpty())
        jumpTo(QString(m_pendingJump)); // a copy: the jump clears the pending id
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

void CustomTIMUIKitHistoryMessageList::onRecvNewMessage(const ChatMessage& message)
{
    if (!belongsHere(message))
        return;
    if (m_hooks.beforeAdd)
        m_hooks.beforeAdd(message);
    upsert(message);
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
    for (ChatMessage& have : m_messages) {
        if ((!message.id.isEmpty() && have.id == message.id) || (!key.isEmpty() && keyOf(have) == key)) {
            have = message;
            rebuild(true);
            return;
        }
    }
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
    for (CustomTIMUIKitHistoryMessageListItem* row : rows()) {
        if (row->message().msgID == msgID) {
            m_pendingJump.clear();
            setJumpTarget(msgID);
            // The rebuilt row of the target, in the middle of the view.
            for (CustomTIMUIKitHistoryMessageListItem* shown : rows()) {
                if (shown->message().msgID == msgID) {
                    m_body->adjustSize();
                    ensureWidgetVisible(shown, 0, viewport()->height() / 2);
                    m_fromBottom = std::max(0, verticalScrollBar()->maximum() - verticalScrollBar()->value());
                }
            }
            return;
        }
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

QList<CustomTIMUIKitHistoryMessageListItem*> CustomTIMUIKitHistoryMessageList::rows() const
{
    return m_body->findChildren<CustomTIMUIKitHistoryMessageListItem*>(QString(), Qt::FindDirectChildrenOnly);
}

bool CustomTIMUIKitHistoryMessageList::isAtBottom() const
{
    return verticalScrollBar()->value() >= verticalScrollBar()->maximum() - 10;
}

void CustomTIMUIKitHistoryMessageList::rebuild(bool keepBottomDistance)
{
    const int fromBottom = verticalScrollBar()->maximum() - verticalScrollBar()->value();
    CustomTIMUIKitHistoryMessageListItem::Environment env = m_env;
    env.isGroup = m_conversation.type == ConversationType::Group;
    env.jumpMsgID = m_jumpMsgID;
    env.windowWidth = window() ? window()->width() : 1000;
    QPointer<CustomTIMUIKitHistoryMessageList> self(this);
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

    // Rows whose message did not change are kept: a new message or an older
    // page makes only the rows it brings, not the whole history again.
    QMultiHash<QString, CustomTIMUIKitHistoryMessageListItem*> kept;
    for (CustomTIMUIKitHistoryMessageListItem* row : rows())
        kept.insert(keyOf(row->message()), row);
    while (QLayoutItem* item = m_column->takeAt(0))
        delete item; // the views stay, owned by the body
    m_loadingDots->setVisible(m_loading);
    m_column->addWidget(m_loadingDots);
    m_column->addStretch(1);
    const QList<ChatMessage> entries = ChatTimeDividers::insert(messages());
    for (auto it = entries.crbegin(); it != entries.crend(); ++it) {
        const QString key = keyOf(*it);
        const bool jump = !it->msgID.isEmpty() && it->msgID == m_jumpMsgID;
        CustomTIMUIKitHistoryMessageListItem* row = nullptr;
        for (auto found = kept.find(key); found != kept.end() && found.key() == key; ++found) {
            if ((*found)->message() == *it && (*found)->isJumpTarget() == jump) {
                row = *found;
                kept.erase(found);
                break;
            }
        }
        if (!row)
            row = new CustomTIMUIKitHistoryMessageListItem(*it, env, m_body);
        m_column->addWidget(row);
    }
    // A row may be the sender of the change being handled: it goes once
    // control is back in the event loop.
    for (CustomTIMUIKitHistoryMessageListItem* gone : std::as_const(kept)) {
        gone->hide();
        gone->setParent(nullptr);
        gone->deleteLater();
    }
    m_body->adjustSize();
    // At the newest message unless older ones came in above the reader.
    m_fromBottom = keepBottomDistance ? fromBottom : 0;
    verticalScrollBar()->setValue(verticalScrollBar()->maximum() - m_fromBottom);
    emit changed();
}

void CustomTIMUIKitHistoryMessageList::markRead()
{
    if (!m_conversation.conversationID.isEmpty())
        QCoro::connect(ChatKitCore::instance().sdk().markConversationRead(m_conversation.conversationID), this,
            [](const ChatResult<>&) {});
}
