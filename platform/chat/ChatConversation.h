/*
 * Describes one entry of the conversation list and pairs each of its members with a key. fields()
 * is a template over both the record and the visitor, so the same list serves a const record and
 * one being filled in.
 */
#pragma once

#include "platform/chat/ChatJson.h"
#include "platform/chat/ChatMessage.h"
#include "platform/chat/ChatGroupAtInfo.h"

namespace kolvane::chat {

// A conversation of the signed-in user. recvOpt 0 receives, anything else is muted
// (an absent option counts as muted); orderkey sorts the list, highest first.
struct ChatConversation {
    QString conversationID;
    int type = 0;
    QString userID;
    QString groupID;
    QString groupType;
    QString showName;
    QString faceUrl;
    // ChatEngine sets the draft and its timestamp together and clears them together.
    std::optional<QString> draftText;
    std::optional<qint64> draftTimestamp;
    int unreadCount = 0;
    std::optional<int> recvOpt;
    bool isPinned = false;
    qint64 orderkey = 0;
    std::optional<ChatMessage> lastMessage;
    QList<ChatGroupAtInfo> groupAtInfoList;

    // A member left out here is not seen by any visitor, so a new member needs its line below.
    template <class S, class V>
    static void fields(S& s, V& v)
    {
        v("conversationID", s.conversationID);
        v("type", s.type);
        v("userID", s.userID);
        v("groupID", s.groupID);
        v("groupType", s.groupType);
        v("showName", s.showName);
        v("faceUrl", s.faceUrl);
        v("draftText", s.draftText);
        v("draftTimestamp", s.draftTimestamp);
        v("unreadCount", s.unreadCount);
        v("recvOpt", s.recvOpt);
        v("isPinned", s.isPinned);
        v("orderkey", s.orderkey);
        v("lastMessage", s.lastMessage);
        v("groupAtInfoList", s.groupAtInfoList);
    }

    KOLVANE_CHAT_RECORD(ChatConversation)
};

} // namespace kolvane::chat
