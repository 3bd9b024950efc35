#pragma once

#include "platform/chat/ChatJson.h"

namespace kolvane::chat {

// One reaction on a message: who reacted with one sticker.
struct ChatReaction {
    QString reactionID;
    int totalUserCount = 0;
    QStringList partialUserList;
    bool reactedByMyself = false;

    template <class S, class V>
    static void fields(S& s, V& v)
    {
        v("reactionID", s.reactionID);
        v("totalUserCount", s.totalUserCount);
        v("partialUserList", s.partialUserList);
        v("reactedByMyself", s.reactedByMyself);
    }

    KOLVANE_CHAT_RECORD(ChatReaction)
};

} // namespace kolvane::chat
