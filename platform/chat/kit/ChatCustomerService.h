#pragma once

#include "app_export.h"
#include "platform/chat/ChatMessage.h"

#include <QWidget>

#include <functional>

namespace kolvane::chat {

// The customer-service desk's own messages, in a small format of ours: a custom
// element whose data is an object with "src": "customer_service" and a "type":
// "typing" (the agent is typing; never shown), "card" (a titled text card,
// "title" and "text") or "notice" (a one-line notice across the row, "text").
class APP_EXPORT ChatCustomerService {
public:
    static bool isCustomerServiceMessage(const ChatMessage& message);
    static bool isTypingMessage(const ChatMessage& message);
    // Shown alone across the whole row, without avatar or status.
    static bool isRowMessage(const ChatMessage& message);
    static bool isInvisible(const ChatMessage& message);

    // The view of a desk message; `blink` marks it while a jump lands on it.
    // `send` is how a card would answer the desk (the stand-in cards do not).
    static QWidget* messageView(
        const ChatMessage& message, bool blink, std::function<void(const QString&)> send, QWidget* parent = nullptr);
};

} // namespace kolvane::chat
