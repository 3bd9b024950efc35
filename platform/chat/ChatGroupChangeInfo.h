#pragma once

#include "platform/chat/ChatJson.h"

namespace kolvane::chat {

// One changed group field of a group notice.
struct ChatGroupChangeInfo {
    int type = 0;
    QString key;
    QString value;

    template <class S, class V>
    static void fields(S& s, V& v)
    {
        v("type", s.type);
        v("key", s.key);
        v("value", s.value);
    }

    KOLVANE_CHAT_RECORD(ChatGroupChangeInfo)
};

} // namespace kolvane::chat
