#pragma once

#include "platform/chat/ChatJson.h"

namespace kolvane::chat {

// Own-profile update: only the fields given are changed.
struct ChatSelfInfoChange {
    std::optional<QString> nickName;
    std::optional<QString> faceUrl;
    std::optional<QString> selfSignature;

    template <class S, class V>
    static void fields(S& s, V& v)
    {
        v("nickName", s.nickName);
        v("faceUrl", s.faceUrl);
        v("selfSignature", s.selfSignature);
    }

    KOLVANE_CHAT_RECORD(ChatSelfInfoChange)
};

} // namespace kolvane::chat
