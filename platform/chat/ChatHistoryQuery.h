#pragma once

#include "platform/chat/ChatJson.h"

namespace kolvane::chat {

// A page of history: `count` messages older or newer than `lastMsgID` (none: from the newest).
// Without `lastMsgID`, `lastMsgSeq` starts the page at the conversation's message with that
// sequence number, that message included (a view opened at a given message).
struct ChatHistoryQuery {
    QString userID;
    QString groupID;
    int count = 0;
    int direction = 0;
    std::optional<QString> lastMsgID;
    std::optional<qint64> lastMsgSeq = std::nullopt;

    template <class S, class V> static void fields(S& s, V& v)
    {
        v("userID", s.userID);
        v("groupID", s.groupID);
        v("count", s.count);
        v("direction", s.direction);
        v("lastMsgID", s.lastMsgID);
        v("lastMsgSeq", s.lastMsgSeq);
    }

    KOLVANE_CHAT_RECORD(ChatHistoryQuery)
};

} // namespace kolvane::chat
