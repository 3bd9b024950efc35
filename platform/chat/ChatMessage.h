#pragma once

#include "platform/chat/ChatJson.h"
#include "platform/chat/ChatTextElem.h"
#include "platform/chat/ChatCustomElem.h"
#include "platform/chat/ChatImageElem.h"
#include "platform/chat/ChatSoundElem.h"
#include "platform/chat/ChatVideoElem.h"
#include "platform/chat/ChatFileElem.h"
#include "platform/chat/ChatLocationElem.h"
#include "platform/chat/ChatFaceElem.h"
#include "platform/chat/ChatMergerElem.h"
#include "platform/chat/ChatGroupTipsElem.h"

namespace kolvane::chat {

// A chat message as the signed-in user sees it. `timestamp` is in seconds, `seq` is the
// conversation's rising sequence number as text. localCustomData and localCustomInt belong
// to this device only and never travel to the service.
struct ChatMessage {
    QString msgID;
    QString id;
    qint64 timestamp = 0;
    std::optional<QString> seq;
    int status = 0;
    int elemType = 0;
    std::optional<bool> isSelf;
    std::optional<bool> isPeerRead;
    bool needReadReceipt = false;
    int priority = 0;
    QString sender;
    QString nickName;
    QString friendRemark;
    QString nameCard;
    QString faceUrl;
    QString userID;
    QString groupID;
    QString cloudCustomData;
    QString localCustomData;
    std::optional<int> localCustomInt;
    QStringList groupAtUserList;
    std::optional<ChatTextElem> textElem;
    std::optional<ChatCustomElem> customElem;
    std::optional<ChatImageElem> imageElem;
    std::optional<ChatSoundElem> soundElem;
    std::optional<ChatVideoElem> videoElem;
    std::optional<ChatFileElem> fileElem;
    std::optional<ChatLocationElem> locationElem;
    std::optional<ChatFaceElem> faceElem;
    std::optional<ChatMergerElem> mergerElem;
    std::optional<ChatGroupTipsElem> groupTipsElem;

    template <class S, class V>
    static void fields(S& s, V& v)
    {
        v("msgID", s.msgID);
        v("id", s.id);
        v("timestamp", s.timestamp);
        v("seq", s.seq);
        v("status", s.status);
        v("elemType", s.elemType);
        v("isSelf", s.isSelf);
        v("isPeerRead", s.isPeerRead);
        v("needReadReceipt", s.needReadReceipt);
        v("priority", s.priority);
        v("sender", s.sender);
        v("nickName", s.nickName);
        v("friendRemark", s.friendRemark);
        v("nameCard", s.nameCard);
        v("faceUrl", s.faceUrl);
        v("userID", s.userID);
        v("groupID", s.groupID);
        v("cloudCustomData", s.cloudCustomData);
        v("localCustomData", s.localCustomData);
        v("localCustomInt", s.localCustomInt);
        v("groupAtUserList", s.groupAtUserList);
        v("textElem", s.textElem);
        v("customElem", s.customElem);
        v("imageElem", s.imageElem);
        v("soundElem", s.soundElem);
        v("videoElem", s.videoElem);
        v("fileElem", s.fileElem);
        v("locationElem", s.locationElem);
        v("faceElem", s.faceElem);
        v("mergerElem", s.mergerElem);
        v("groupTipsElem", s.groupTipsElem);
    }

    KOLVANE_CHAT_RECORD(ChatMessage)
};

} // namespace kolvane::chat

// Every member is a Qt value type, a plain value or an optional of those, none
// of which points into itself: a list of thousands of messages that grows
// (a chat history taking a page) moves its bytes instead of each message.
// A member of another kind must keep to that.
Q_DECLARE_TYPEINFO(kolvane::chat::ChatMessage, Q_RELOCATABLE_TYPE);
