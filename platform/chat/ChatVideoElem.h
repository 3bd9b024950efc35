/*
 * Describes a video and its snapshot picture as one flat record: fields() hands each member to a
 * visitor under its own name, the snapshot's included. A member added to the struct but not to
 * fields() would be missed by the visitor.
 */
#pragma once

#include "platform/chat/ChatJson.h"

namespace kolvane::chat {

// Video element; duration in seconds.
struct ChatVideoElem {
    QString videoPath;
    QString videoType;
    qint64 videoSize = 0;
    int duration = 0;
    QString url;
    QString snapshotPath;
    int snapshotWidth = 0;
    int snapshotHeight = 0;
    QString snapshotUrl;

    template <class S, class V>
    static void fields(S& s, V& v)
    {
        v("videoPath", s.videoPath);
        v("videoType", s.videoType);
        v("videoSize", s.videoSize);
        v("duration", s.duration);
        v("url", s.url);
        v("snapshotPath", s.snapshotPath);
        v("snapshotWidth", s.snapshotWidth);
        v("snapshotHeight", s.snapshotHeight);
        v("snapshotUrl", s.snapshotUrl);
    }

    KOLVANE_CHAT_RECORD(ChatVideoElem)
};

} // namespace kolvane::chat
