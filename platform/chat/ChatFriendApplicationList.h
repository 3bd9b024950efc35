#pragma once

#include "platform/chat/ChatJson.h"
#include "platform/chat/ChatFriendApplication.h"

namespace kolvane::chat {

// The signed-in user's friend requests and how many are unread.
struct ChatFriendApplicationList {
    int unreadCount = 0;
    QList<ChatFriendApplication> friendApplicationList;

    template <class S, class V>
    static void fields(S& s, V& v)
    {
        v("unreadCount", s.unreadCount);
        v("friendApplicationList", s.friendApplicationList);
    }

    KOLVANE_CHAT_RECORD(ChatFriendApplicationList)
};

} // namespace kolvane::chat
