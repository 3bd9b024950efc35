/*
 * Caches read receipts by message id and sends the user's own. Ids asked for pass through m_batch
 * to fetch(), whose answer is fed into onRecvMessageReadReceipts(), the same entry that listener
 * events use, so both are stored and signalled alike. Sending runs apart from this and keeps its
 * own record in m_acknowledged. The client is taken once at construction, and later uses first
 * compare that pointer with the manager's current client.
 */
#include "platform/chat/kit/ChatReadReceiptModel.h"

#include "platform/chat/ChatClientManager.h"
#include "platform/chat/kit/ChatIdBatch.h"
#include "platform/chat/kit/ChatTranslation.h"

#include <QPointer>

namespace kolvane::chat {

ChatReadReceiptModel::ChatReadReceiptModel(QObject* parent)
    : QObject(parent)
    , m_batch(new ChatIdBatch([this](const QStringList& ids) { fetch(ids); }, this))
    , m_sdk(&ChatClientManager::instance().sdk())
{
    m_sdk->addMessageListener(this);
}

ChatReadReceiptModel::~ChatReadReceiptModel()
{
    // The client may have been replaced meanwhile (sign-out, tests): only the one
    // listened to is told.
    if (m_sdk == &ChatClientManager::instance().sdk())
        m_sdk->removeMessageListener(this);
}

std::optional<ChatMessageReceipt> ChatReadReceiptModel::receipt(const QString& msgID) const
{
    const auto it = m_byMessage.constFind(msgID);
    if (it == m_byMessage.constEnd())
        return std::nullopt;
    return *it;
}

void ChatReadReceiptModel::request(const QString& msgID) { m_batch->request(msgID); }

void ChatReadReceiptModel::fetch(const QStringList& ids)
{
    // The stored pointer is compared before it is used, because the client behind it may have been
    // replaced since construction.
    if (m_sdk != &ChatClientManager::instance().sdk())
        return;
    QPointer<ChatReadReceiptModel> self(this);
    QCoro::connect(
        m_sdk->getMessageReadReceipts(ids), this, [self, ids](const ChatResult<QList<ChatMessageReceipt>>& r) {
            if (!self)
                return;
            if (!r.ok()) {
                // Asked again the next time they show.
                self->m_batch->forget(ids);
                return;
            }
            self->onRecvMessageReadReceipts(r.data);
        });
}

void ChatReadReceiptModel::acknowledge(const QList<ChatMessage>& messages)
{
    QStringList ids;
    for (const ChatMessage& message : messages) {
        // An absent own flag counts as own.
        if (message.groupID.isEmpty() || message.isSelf.value_or(true) || !message.needReadReceipt
            || message.msgID.isEmpty() || m_acknowledged.contains(message.msgID))
            continue;
        // Marked before the sending, so a repeat in the same list or a call while the reply is
        // pending does not send the id twice. A failed reply takes the marks of its whole batch
        // back.
        m_acknowledged.insert(message.msgID);
        ids.append(message.msgID);
    }
    if (ids.isEmpty() || m_sdk != &ChatClientManager::instance().sdk())
        return;
    QPointer<ChatReadReceiptModel> self(this);
    QCoro::connect(m_sdk->sendMessageReadReceipts(ids), this, [self, ids](const ChatResult<>& r) {
        // Sent again the next time they show.
        if (self && !r.ok()) {
            for (const QString& id : ids)
                self->m_acknowledged.remove(id);
        }
    });
}

void ChatReadReceiptModel::onRecvMessageReadReceipts(const QList<ChatMessageReceipt>& receipts)
{
    for (const ChatMessageReceipt& receipt : receipts) {
        // Receipts without a group id are dropped, so the cache holds group messages only.
        if (receipt.msgID.isEmpty() || receipt.groupID.isEmpty())
            continue;
        m_byMessage.insert(receipt.msgID, receipt);
        // Emitted after the insert, so a slot that calls receipt() gets the new counts.
        Q_EMIT changed(receipt.msgID);
    }
}

QString ChatReadReceiptModel::textOf(const std::optional<ChatMessageReceipt>& receipt)
{
    // The read count is tested first: 0 read and 0 unread gives "未读", not "全部已读". With 3 read, 0
    // unread gives "全部已读" and 2 unread gives "3人已读".
    if (!receipt || receipt->readCount <= 0)
        return ChatTranslation::tr(QStringLiteral("未读"));
    if (receipt->unreadCount <= 0)
        return ChatTranslation::tr(QStringLiteral("全部已读"));
    return ChatTranslation::tr(QStringLiteral("{{option1}}人已读"),
        ChatTranslation::Options { { QStringLiteral("option1"), QString::number(receipt->readCount) } });
}

} // namespace kolvane::chat
