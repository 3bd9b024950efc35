/*
 * Holds a message's text and hands it to a visitor under the name text.
 */
#pragma once

#include "platform/chat/ChatJson.h"

namespace kolvane::chat {

// Text element.
struct ChatTextElem {
    QString text;

    template <class S, class V>
    static void fields(S& s, V& v)
    {
        v("text", s.text);
    }

    KOLVANE_CHAT_RECORD(ChatTextElem)
};

} // namespace kolvane::chat
