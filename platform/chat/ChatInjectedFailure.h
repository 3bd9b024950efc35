#pragma once

#include "platform/chat/ChatJson.h"

namespace kolvane::chat {

// A failure a test asks the in-process chat client to give for one operation:
// the code and description, or no answer at all when `silent`.
struct ChatInjectedFailure {
    int code = 0;
    QString desc;
    bool silent = false;

    template <class S, class V>
    static void fields(S& s, V& v)
    {
        v("code", s.code);
        v("desc", s.desc);
        v("silent", s.silent);
    }

    KOLVANE_CHAT_RECORD(ChatInjectedFailure)
};

} // namespace kolvane::chat
