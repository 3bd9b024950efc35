#pragma once

#include "platform/chat/ChatJson.h"

namespace kolvane::chat {

// Read state of a message: the peer-read flag in one-to-one chats, read counts in groups.
struct ChatMessageReceipt {
    QString msgID;
    QString userID;
    QString groupID;
    bool isPeerRead = false;
    qint64 timestamp = 0;
    int readCount = 0;
    int unreadCount = 0;

    template <class S, class V>
    static void fields(S& s, V& v)
    {
        v("msgID", s.msgID);
        v("userID", s.userID);
        v("groupID", s.groupID);
        v("isPeerRead", s.isPeerRead);
        v("timestamp", s.timestamp);
        v("readCount", s.readCount);
        v("unreadCount", s.unreadCount);
    }

    KOLVANE_CHAT_RECORD(ChatMessageReceipt)
};

} // namespace kolvane::chat
