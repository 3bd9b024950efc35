#pragma once

#include "platform/chat/ChatJson.h"
#include "platform/chat/ChatConversation.h"

namespace kolvane::chat {

// One page of the conversation list; nextSeq continues it.
struct ChatConversationPage {
    QList<ChatConversation> conversationList;
    QString nextSeq;
    bool isFinished = false;

    template <class S, class V>
    static void fields(S& s, V& v)
    {
        v("conversationList", s.conversationList);
        v("nextSeq", s.nextSeq);
        v("isFinished", s.isFinished);
    }

    KOLVANE_CHAT_RECORD(ChatConversationPage)
};

} // namespace kolvane::chat
