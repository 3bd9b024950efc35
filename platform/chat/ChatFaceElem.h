/*
 * Carries a sticker as an index and a data string, both written even at their defaults.
 */
#pragma once

#include "platform/chat/ChatJson.h"

namespace kolvane::chat {

// Sticker element.
struct ChatFaceElem {
    int index = 0;
    QString data;

    template <class S, class V>
    static void fields(S& s, V& v)
    {
        v("index", s.index);
        v("data", s.data);
    }

    KOLVANE_CHAT_RECORD(ChatFaceElem)
};

} // namespace kolvane::chat
