#pragma once

#include "platform/chat/ChatJson.h"

namespace kolvane::chat {

// Custom element: three texts whose meaning the peers agree on.
struct ChatCustomElem {
    QString data;
    QString desc;
    QString extension;

    template <class S, class V>
    static void fields(S& s, V& v)
    {
        v("data", s.data);
        v("desc", s.desc);
        v("extension", s.extension);
    }

    KOLVANE_CHAT_RECORD(ChatCustomElem)
};

} // namespace kolvane::chat
