/*
 * Describes a group in one flat record, mixing the group's own data with a role and a receive
 * option.
 */
#pragma once

#include "platform/chat/ChatJson.h"

namespace kolvane::chat {

// A group.
struct ChatGroupInfo {
    QString groupID;
    QString groupType;
    QString groupName;
    QString notification;
    QString introduction;
    QString faceUrl;
    QString owner;
    qint64 createTime = 0;
    int memberCount = 0;
    // Counts in the record's equality like any other field: two records of the same group with
    // roles 0 and 1 compare unequal.
    int role = 0;
    int recvOpt = 0;

    template <class S, class V>
    static void fields(S& s, V& v)
    {
        v("groupID", s.groupID);
        v("groupType", s.groupType);
        v("groupName", s.groupName);
        v("notification", s.notification);
        v("introduction", s.introduction);
        v("faceUrl", s.faceUrl);
        v("owner", s.owner);
        v("createTime", s.createTime);
        v("memberCount", s.memberCount);
        v("role", s.role);
        v("recvOpt", s.recvOpt);
    }

    KOLVANE_CHAT_RECORD(ChatGroupInfo)
};

} // namespace kolvane::chat
