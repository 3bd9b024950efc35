#pragma once

#include "app_export.h"
#include "platform/chat/ChatMessage.h"
#include "platform/chat/ChatMessageListener.h"

#include <QHash>
#include <QObject>
#include <QSet>

#include <optional>

namespace kolvane::chat {

class ChatIdBatch;
class ChatSdk;

// The read state of group messages in one chat view. For the user's own messages
// that asked for receipts: how many members have read each, asked for in one batch
// for the messages that show, then kept current by the client's receipt events. For
// the others' messages that asked for one: the user's receipt, sent once per
// message. It listens to the client of the moment while it lives.
class APP_EXPORT ChatReadReceiptModel : public QObject, public ChatMessageListener {
    Q_OBJECT
public:
    explicit ChatReadReceiptModel(QObject* parent = nullptr);
    ~ChatReadReceiptModel() override;

    // Nothing until known.
    std::optional<ChatMessageReceipt> receipt(const QString& msgID) const;
    // Asks the service for this message's counts, batched with the others asked for
    // in the same turn of the event loop; a message already asked for is not asked
    // again unless the asking failed.
    void request(const QString& msgID);
    // Tells the senders of these group messages that the user has read them: only
    // the others' messages that asked for it, each once.
    void acknowledge(const QList<ChatMessage>& messages);

    void onRecvMessageReadReceipts(const QList<ChatMessageReceipt>& receipts) override;

    // "未读" (nobody), "全部已读" (every other member) or "{{option1}}人已读".
    static QString textOf(const std::optional<ChatMessageReceipt>& receipt);

Q_SIGNALS:
    void changed(const QString& msgID);

private:
    void fetch(const QStringList& ids);

    QHash<QString, ChatMessageReceipt> m_byMessage;
    ChatIdBatch* m_batch = nullptr;
    QSet<QString> m_acknowledged;
    ChatSdk* m_sdk = nullptr;
};

} // namespace kolvane::chat
