#pragma once

#include "app_export.h"
#include "platform/chat/ChatMessage.h"

#include <QObject>

namespace kolvane::chat {

// Announces a message that changed on this device only (its played mark, a
// link preview kept with it), so that the open history shows the new copy;
// the service never hears of these changes.
class APP_EXPORT ChatMessageUpdates : public QObject {
    Q_OBJECT
public:
    static ChatMessageUpdates& instance();

    void publish(const ChatMessage& message) { emit updated(message); }

Q_SIGNALS:
    void updated(const kolvane::chat::ChatMessage& message);

private:
    ChatMessageUpdates() = default;
};

} // namespace kolvane::chat
