#pragma once

#include "platform/chat/ChatJson.h"
#include "platform/chat/ChatMessage.h"

namespace kolvane::chat {

// A message made on this device and not sent yet, named by `id` for the send.
struct ChatCreatedMessage {
    QString id;
    ChatMessage messageInfo;

    template <class S, class V>
    static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("messageInfo", s.messageInfo);
    }

    KOLVANE_CHAT_RECORD(ChatCreatedMessage)
};

} // namespace kolvane::chat
