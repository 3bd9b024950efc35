#pragma once

#include "app_export.h"
#include "platform/chat/ChatGroupAtInfo.h"
#include "platform/chat/ChatMessage.h"

namespace kolvane::chat {

// The one-line texts a conversation row shows for its last message.
class APP_EXPORT ChatMessageSummary {
public:
    // "[图片]", the trimmed text, "您撤回了一条消息" …
    static QString text(const ChatMessage& message);
    // "[有人@我] " or "[@所有人] " by the last @-record; empty without records.
    static QString atPrefix(const QList<ChatGroupAtInfo>& atInfo);
    static bool isRecalled(const ChatMessage& message);
    // Who sent it, as a row names them: group name card, remark, nickname, else the id.
    static QString senderName(const ChatMessage& message);
};

} // namespace kolvane::chat
