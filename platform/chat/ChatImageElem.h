/*
 * Carries a picture as a path and a list of its sizes.
 */
#pragma once

#include "platform/chat/ChatJson.h"
#include "platform/chat/ChatImage.h"

namespace kolvane::chat {

// Picture element with its sizes.
struct ChatImageElem {
    QString path;
    // May be empty, so check before taking a first entry.
    QList<ChatImage> imageList;

    template <class S, class V>
    static void fields(S& s, V& v)
    {
        v("path", s.path);
        v("imageList", s.imageList);
    }

    KOLVANE_CHAT_RECORD(ChatImageElem)
};

} // namespace kolvane::chat
