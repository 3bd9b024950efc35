#pragma once

#include "HostPlugin.h"

// The first picture of a video file of this machine, with Qt Multimedia
// (GStreamer), decoded without sound.
//   thumbnailData(path, maxWidth)  the first frame as a QImage, scaled down to
//                                  at most maxWidth pixels wide (0: as is)
// Fails with a message when the file is not there, cannot be decoded or shows
// no picture within the time-out.
class VideoThumbnailPlugin : public HostPlugin {
    Q_OBJECT
public:
    static constexpr int DefaultTimeoutMs = 10000;

    explicit VideoThumbnailPlugin(QObject* parent = nullptr);

    void setTimeoutMs(int ms) { m_timeoutMs = ms; }

private:
    int m_timeoutMs = DefaultTimeoutMs;
};
