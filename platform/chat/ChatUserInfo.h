/*
 * Holds one user's profile and hands its members to a visitor by record name through fields(). The
 * struct and that list have to grow together, as a member left out of fields() would not reach the
 * visitor.
 */
#pragma once

#include "platform/chat/ChatJson.h"

namespace kolvane::chat {

// A user's full profile.
struct ChatUserInfo {
    QString userID;
    QString nickName;
    QString faceUrl;
    QString selfSignature;
    int gender = 0;
    int role = 0;
    int level = 0;
    qint64 birthday = 0;
    int allowType = 0;

    template <class S, class V>
    static void fields(S& s, V& v)
    {
        v("userID", s.userID);
        v("nickName", s.nickName);
        v("faceUrl", s.faceUrl);
        v("selfSignature", s.selfSignature);
        v("gender", s.gender);
        v("role", s.role);
        v("level", s.level);
        v("birthday", s.birthday);
        v("allowType", s.allowType);
    }

    KOLVANE_CHAT_RECORD(ChatUserInfo)
};

} // namespace kolvane::chat
