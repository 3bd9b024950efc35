#pragma once

#include "platform/chat/ChatJson.h"

namespace kolvane::chat {

// A page of history: `count` messages older or newer than `lastMsgID` (none: from the newest).
struct ChatHistoryQuery {
    QString userID;
    QString groupID;
    int count = 0;
    int direction = 0;
    std::optional<QString> lastMsgID;

    template <class S, class V>
    static void fields(S& s, V& v)
    {
        v("userID", s.userID);
        v("groupID", s.groupID);
        v("count", s.count);
        v("direction", s.direction);
        v("lastMsgID", s.lastMsgID);
    }

    KOLVANE_CHAT_RECORD(ChatHistoryQuery)
};

} // namespace kolvane::chat
