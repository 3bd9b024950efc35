/*
 * Carries one friend request between engine, client and JSON, the requester's name and picture
 * included so that it can be shown without a further lookup.
 */
#pragma once

#include "platform/chat/ChatJson.h"

namespace kolvane::chat {

// A friend request addressed to the signed-in user.
struct ChatFriendApplication {
    QString userID;
    QString nickname;
    QString faceUrl;
    qint64 addTime = 0;
    QString addSource;
    QString addWording;
    // Stays 0 when the JSON has no `type` key.
    int type = 0;

    template <class S, class V>
    static void fields(S& s, V& v)
    {
        v("userID", s.userID);
        v("nickname", s.nickname);
        v("faceUrl", s.faceUrl);
        v("addTime", s.addTime);
        v("addSource", s.addSource);
        v("addWording", s.addWording);
        v("type", s.type);
    }

    KOLVANE_CHAT_RECORD(ChatFriendApplication)
};

} // namespace kolvane::chat
