/*
 * Carries a group notice as message content, built from nested member and change records that are
 * converted by their own field lists.
 */
#pragma once

#include "platform/chat/ChatJson.h"
#include "platform/chat/ChatGroupMember.h"
#include "platform/chat/ChatGroupChangeInfo.h"

namespace kolvane::chat {

// Group notice element: who did what to whom in a group.
struct ChatGroupTipsElem {
    QString groupID;
    int type = 0;
    // Optional, so test it before use: when unset its key is left out of the JSON, while an empty
    // `memberList` is still written as [].
    std::optional<ChatGroupMember> opMember;
    QList<ChatGroupMember> memberList;
    QList<ChatGroupChangeInfo> groupChangeInfoList;
    int memberCount = 0;

    template <class S, class V>
    static void fields(S& s, V& v)
    {
        v("groupID", s.groupID);
        v("type", s.type);
        v("opMember", s.opMember);
        v("memberList", s.memberList);
        v("groupChangeInfoList", s.groupChangeInfoList);
        v("memberCount", s.memberCount);
    }

    KOLVANE_CHAT_RECORD(ChatGroupTipsElem)
};

} // namespace kolvane::chat
