#pragma once

#include "UnsupportedPlugin.h"

// Registered under its key so the registration order is complete; video thumbnails
// has no implementation on Linux here.
class VideoThumbnailPlugin : public UnsupportedPlugin {
    Q_OBJECT
public:
    explicit VideoThumbnailPlugin(QObject* parent = nullptr) : UnsupportedPlugin(kolvane::channels::plugin::VideoThumbnail, parent) {}
};
