#pragma once

#include "platform/chat/ChatJson.h"

namespace kolvane::chat {

// One size of a picture (original, large or thumbnail).
struct ChatImage {
    QString uuid;
    int type = 0;
    qint64 size = 0;
    int width = 0;
    int height = 0;
    QString url;

    template <class S, class V>
    static void fields(S& s, V& v)
    {
        v("uuid", s.uuid);
        v("type", s.type);
        v("size", s.size);
        v("width", s.width);
        v("height", s.height);
        v("url", s.url);
    }

    KOLVANE_CHAT_RECORD(ChatImage)
};

} // namespace kolvane::chat
