/*
 * Carries the reactions of one message, named by its id, in the form the reactions-changed event
 * is parsed into and listeners receive.
 */
#pragma once

#include "platform/chat/ChatJson.h"
#include "platform/chat/ChatReaction.h"

namespace kolvane::chat {

// The reactions on one message.
struct ChatMessageReactions {
    QString msgID;
    QList<ChatReaction> reactionList;

    template <class S, class V>
    static void fields(S& s, V& v)
    {
        v("msgID", s.msgID);
        v("reactionList", s.reactionList);
    }

    KOLVANE_CHAT_RECORD(ChatMessageReactions)
};

} // namespace kolvane::chat
