#pragma once

#include "platform/chat/ChatJson.h"

namespace kolvane::chat {

// One call made on the in-process chat client, kept for tests.
struct ChatRecordedCall {
    QString operation;
    ordered_json arguments;

    template <class S, class V>
    static void fields(S& s, V& v)
    {
        v("operation", s.operation);
        v("arguments", s.arguments);
    }

    KOLVANE_CHAT_RECORD(ChatRecordedCall)
};

} // namespace kolvane::chat
