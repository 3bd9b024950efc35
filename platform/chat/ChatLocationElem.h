/*
 * Carries a described point on the map as message content.
 */
#pragma once

#include "platform/chat/ChatJson.h"

namespace kolvane::chat {

// Location element.
struct ChatLocationElem {
    QString desc;
    // Longitude precedes latitude, which matters when the struct is filled by position.
    double longitude = 0.0;
    double latitude = 0.0;

    template <class S, class V>
    static void fields(S& s, V& v)
    {
        v("desc", s.desc);
        v("longitude", s.longitude);
        v("latitude", s.latitude);
    }

    KOLVANE_CHAT_RECORD(ChatLocationElem)
};

} // namespace kolvane::chat
