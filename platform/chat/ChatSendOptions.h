/*
 * Carries what a send needs beyond the message itself: the local id of a created message, one
 * destination and the delivery flags. to() fills the id and the destination from a conversation
 * and leaves the rest at its defaults, and fields() hands each member to a visitor under its
 * record name.
 */
#pragma once

#include "platform/chat/ChatConversation.h"
#include "platform/chat/ChatJson.h"
#include "platform/chat/ChatTypes.h"

namespace kolvane::chat {

// How a created message is sent: to `receiver` (one-to-one) or to `groupID`.
struct ChatSendOptions {
    QString id;
    QString receiver;
    QString groupID;
    int priority = 0;
    bool onlineUserOnly = false;
    bool isExcludedFromUnreadCount = false;
    bool needReadReceipt = false;
    QString cloudCustomData;
    QString localCustomData;

    template <class S, class V>
    static void fields(S& s, V& v)
    {
        v("id", s.id);
        v("receiver", s.receiver);
        v("groupID", s.groupID);
        v("priority", s.priority);
        v("onlineUserOnly", s.onlineUserOnly);
        v("isExcludedFromUnreadCount", s.isExcludedFromUnreadCount);
        v("needReadReceipt", s.needReadReceipt);
        v("cloudCustomData", s.cloudCustomData);
        v("localCustomData", s.localCustomData);
    }

    // The options of created message `id` for the conversation it goes to.
    static ChatSendOptions to(const ChatConversation& conversation, const QString& id)
    {
        ChatSendOptions options;
        options.id = id;
        // A type other than Group counts as one-to-one. A group conversation with groupID g1 gives
        // groupID g1 and an empty receiver.
        if (conversation.type == ConversationType::Group)
            options.groupID = conversation.groupID;
        else
            options.receiver = conversation.userID;
        return options;
    }

    KOLVANE_CHAT_RECORD(ChatSendOptions)
};

} // namespace kolvane::chat
