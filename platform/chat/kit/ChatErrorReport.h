#pragma once

#include <QString>

#include <optional>

namespace kolvane::chat {

enum class ChatErrorKind {
    // A notice for the user: show its recommended text.
    Information,
    // A failed chat operation, with the chat client's code and description.
    InterfaceError,
    // A fault inside the kit, with its stack trace.
    Internal,
};

// What the chat kit hands its error callback.
struct ChatErrorReport {
    ChatErrorKind kind = ChatErrorKind::Internal;
    int code = 0;
    std::optional<QString> errorText;
    QString stackTrace;
    std::optional<QString> infoRecommendText;
};

} // namespace kolvane::chat
