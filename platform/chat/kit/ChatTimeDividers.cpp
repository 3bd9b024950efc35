/*
 * Copies the messages in their order and adds a marker entry behind each one that starts a new
 * stretch of time.
 */
#include "platform/chat/kit/ChatTimeDividers.h"

#include "platform/chat/ChatTypes.h"

namespace kolvane::chat {

ChatMessage ChatTimeDividers::divider(qint64 timestamp)
{
    ChatMessage m;
    m.elemType = ElemType::TimeDivider;
    m.msgID = QStringLiteral("time-divider-") + QString::number(timestamp);
    m.timestamp = timestamp;
    return m;
}

QList<ChatMessage> ChatTimeDividers::insert(const QList<ChatMessage>& newestFirst)
{
    QList<ChatMessage> out;
    out.reserve(newestFirst.size() * 2);
    for (qsizetype i = 0; i < newestFirst.size(); ++i) {
        const ChatMessage& message = newestFirst.at(i);
        out.append(message);
        const bool oldest = i + 1 == newestFirst.size();
        // The next index holds the earlier message; testing `oldest` first keeps i + 1 in range.
        // Stamps 1000 and 700 get no divider between them, 1001 and 700 do.
        if (oldest || message.timestamp - newestFirst.at(i + 1).timestamp > GapSeconds)
            out.append(divider(message.timestamp));
    }
    return out;
}

bool ChatTimeDividers::isDivider(const ChatMessage& message) { return message.elemType == ElemType::TimeDivider; }

} // namespace kolvane::chat
