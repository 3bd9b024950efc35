/*
 * Pairs a friend's id and remark with the full user profile.
 */
#pragma once

#include "platform/chat/ChatJson.h"
#include "platform/chat/ChatUserInfo.h"

namespace kolvane::chat {

// A friend of the signed-in user.
struct ChatFriendInfo {
    QString userID;
    QString friendRemark;
    // A nested record: it is written as an object under its own key, not flattened into this one.
    ChatUserInfo userProfile;

    template <class S, class V>
    static void fields(S& s, V& v)
    {
        v("userID", s.userID);
        v("friendRemark", s.friendRemark);
        v("userProfile", s.userProfile);
    }

    KOLVANE_CHAT_RECORD(ChatFriendInfo)
};

} // namespace kolvane::chat
