/*
 * Describes one member of a group, with the account's nickname, the card used in the group and the
 * friend remark kept apart.
 */
#pragma once

#include "platform/chat/ChatJson.h"

namespace kolvane::chat {

// A group member as seen by the signed-in user.
struct ChatGroupMember {
    QString userID;
    QString nickName;
    // May be empty, so code that shows a name needs another field to fall back on.
    QString nameCard;
    QString friendRemark;
    QString faceUrl;
    int role = 0;
    qint64 joinTime = 0;

    template <class S, class V>
    static void fields(S& s, V& v)
    {
        v("userID", s.userID);
        v("nickName", s.nickName);
        v("nameCard", s.nameCard);
        v("friendRemark", s.friendRemark);
        v("faceUrl", s.faceUrl);
        v("role", s.role);
        v("joinTime", s.joinTime);
    }

    KOLVANE_CHAT_RECORD(ChatGroupMember)
};

} // namespace kolvane::chat
