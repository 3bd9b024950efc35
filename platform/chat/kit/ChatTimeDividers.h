#pragma once

#include "app_export.h"
#include "platform/chat/ChatMessage.h"

#include <QList>

namespace kolvane::chat {

// The message list as the history shows it: newest first, with a time-divider
// entry (element type 11, id "time-divider-" + time stamp, the time stamp of
// the message after it) before the oldest message and before every message
// that came more than five minutes after the one before it.
class APP_EXPORT ChatTimeDividers {
public:
    static constexpr qint64 GapSeconds = 300;
    static QList<ChatMessage> insert(const QList<ChatMessage>& newestFirst);
    // The divider entry put before a message of this time stamp.
    static ChatMessage divider(qint64 timestamp);
    static bool isDivider(const ChatMessage& message);
};

} // namespace kolvane::chat
