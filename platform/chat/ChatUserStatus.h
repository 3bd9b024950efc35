/*
 * Pairs a user id with a status number and a text; statusType starts at 0, which is
 * UserStatusType::Unknown, until one is set.
 */
#pragma once

#include "platform/chat/ChatJson.h"

namespace kolvane::chat {

// A user's online status (see UserStatusType).
struct ChatUserStatus {
    QString userID;
    int statusType = 0;
    QString customStatus;

    template <class S, class V>
    static void fields(S& s, V& v)
    {
        v("userID", s.userID);
        v("statusType", s.statusType);
        v("customStatus", s.customStatus);
    }

    KOLVANE_CHAT_RECORD(ChatUserStatus)
};

} // namespace kolvane::chat
