/*
 * Describes a voice recording as a flat record whose fields() hands each member to a visitor by
 * name; a member missing there would be skipped.
 */
#pragma once

#include "platform/chat/ChatJson.h"

namespace kolvane::chat {

// Voice element; duration in seconds.
struct ChatSoundElem {
    QString path;
    QString UUID;
    qint64 dataSize = 0;
    int duration = 0;
    QString url;

    template <class S, class V>
    static void fields(S& s, V& v)
    {
        v("path", s.path);
        v("UUID", s.UUID);
        v("dataSize", s.dataSize);
        v("duration", s.duration);
        v("url", s.url);
    }

    KOLVANE_CHAT_RECORD(ChatSoundElem)
};

} // namespace kolvane::chat
