/*
 * Holds a request to join a group together with its outcome, so one record serves both while it
 * waits and after it is handled.
 */
#pragma once

#include "platform/chat/ChatJson.h"

namespace kolvane::chat {

// A request to join a group, seen by the group's owner.
struct ChatGroupApplication {
    QString groupID;
    QString fromUser;
    QString fromUserNickName;
    QString fromUserFaceUrl;
    QString toUser;
    qint64 addTime = 0;
    QString requestMsg;
    QString handledMsg;
    int type = 0;
    // Status and result are separate numbers, both 0 by default; a result of 0 alone therefore
    // doesn't show whether the request was handled.
    int handleStatus = 0;
    int handleResult = 0;

    template <class S, class V>
    static void fields(S& s, V& v)
    {
        v("groupID", s.groupID);
        v("fromUser", s.fromUser);
        v("fromUserNickName", s.fromUserNickName);
        v("fromUserFaceUrl", s.fromUserFaceUrl);
        v("toUser", s.toUser);
        v("addTime", s.addTime);
        v("requestMsg", s.requestMsg);
        v("handledMsg", s.handledMsg);
        v("type", s.type);
        v("handleStatus", s.handleStatus);
        v("handleResult", s.handleResult);
    }

    KOLVANE_CHAT_RECORD(ChatGroupApplication)
};

} // namespace kolvane::chat
