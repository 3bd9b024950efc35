#pragma once

#include "platform/chat/ChatJson.h"

namespace kolvane::chat {

// Merged-forward element: a title and a few summary lines of the forwarded messages.
struct ChatMergerElem {
    bool isLayersOverLimit = false;
    QString title;
    QStringList abstractList;
    QStringList messageIDList;

    template <class S, class V>
    static void fields(S& s, V& v)
    {
        v("isLayersOverLimit", s.isLayersOverLimit);
        v("title", s.title);
        v("abstractList", s.abstractList);
        v("messageIDList", s.messageIDList);
    }

    KOLVANE_CHAT_RECORD(ChatMergerElem)
};

} // namespace kolvane::chat
