#pragma once

#include "platform/chat/ChatJson.h"

namespace kolvane::chat {

// An @-mention of the signed-in user (or of all) waiting in a group conversation.
struct ChatGroupAtInfo {
    qint64 seq = 0;
    int atType = 0;

    template <class S, class V>
    static void fields(S& s, V& v)
    {
        v("seq", s.seq);
        v("atType", s.atType);
    }

    KOLVANE_CHAT_RECORD(ChatGroupAtInfo)
};

} // namespace kolvane::chat
