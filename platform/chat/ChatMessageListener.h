#pragma once

#include "app_export.h"
#include "platform/chat/ChatMessage.h"
#include "platform/chat/ChatMessageReactions.h"
#include "platform/chat/ChatMessageReceipt.h"

namespace kolvane::chat {

class APP_EXPORT ChatMessageListener {
public:
    virtual ~ChatMessageListener() = default;
    virtual void onRecvNewMessage(const ChatMessage& message) { Q_UNUSED(message); }
    virtual void onRecvMessageRevoked(const QString& msgID) { Q_UNUSED(msgID); }
    // One-to-one: the peer read up to these messages.
    virtual void onRecvC2CReadReceipt(const QList<ChatMessageReceipt>& receipts) { Q_UNUSED(receipts); }
    // Groups: new read counts of own messages that asked for receipts.
    virtual void onRecvMessageReadReceipts(const QList<ChatMessageReceipt>& receipts) { Q_UNUSED(receipts); }
    virtual void onRecvMessageModified(const ChatMessage& message) { Q_UNUSED(message); }
    virtual void onRecvMessageReactionsChanged(const QList<ChatMessageReactions>& changes) { Q_UNUSED(changes); }
    // Upload progress of a message being sent, 0..100, by its local id.
    virtual void onSendMessageProgress(const QString& id, int progress)
    {
        Q_UNUSED(id);
        Q_UNUSED(progress);
    }
};

} // namespace kolvane::chat
