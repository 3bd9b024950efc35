/*
 * Describes a file carried by a message, with each key always written.
 */
#pragma once

#include "platform/chat/ChatJson.h"

namespace kolvane::chat {

// File element.
struct ChatFileElem {
    QString path;
    QString fileName;
    QString UUID;
    QString url;
    // 64 bits wide, so a size above 2147483647 still passes the range check on reading.
    qint64 fileSize = 0;

    template <class S, class V>
    static void fields(S& s, V& v)
    {
        v("path", s.path);
        v("fileName", s.fileName);
        v("UUID", s.UUID);
        v("url", s.url);
        v("fileSize", s.fileSize);
    }

    KOLVANE_CHAT_RECORD(ChatFileElem)
};

} // namespace kolvane::chat
