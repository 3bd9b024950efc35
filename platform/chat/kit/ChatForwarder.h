#pragma once

#include "app_export.h"
#include "platform/chat/ChatConversation.h"
#include "platform/chat/ChatResult.h"

#include <QCoroTask>

#include <functional>

namespace kolvane::chat {

// Forwards messages to other conversations through the chat client: one by one (each
// message again, in the order given, to each target in turn) or merged (one merged
// forward per target that names the messages, with a title and up to four summary lines).
class APP_EXPORT ChatForwarder {
public:
    enum class Mode { OneByOne, Merged };
    static constexpr int MaxAbstractLines = 4;

    // Hears of each message made for a target as it goes out (sending) and as its
    // send ends (sent, or failed), so that a view of that conversation shows it.
    using Progress = std::function<void(const ChatConversation& target, const ChatMessage& message)>;

    // `messages` oldest first; `source` is the conversation they come from (for the
    // merged title). Every target is tried; the answer is the first failure, if any.
    static QCoro::Task<ChatResult<>> forward(QList<ChatMessage> messages, QList<ChatConversation> targets, Mode mode,
        ChatConversation source, Progress progress = {});

    // "群聊的聊天记录", or "{me}和{peer}的聊天记录" for a one-to-one conversation.
    static QString mergedTitle(const ChatConversation& source, const QString& myName);
    // "sender：summary" of the first four messages.
    static QStringList abstractLines(const QList<ChatMessage>& messages);
};

} // namespace kolvane::chat
