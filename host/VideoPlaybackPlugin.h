#pragma once

#include "UnsupportedPlugin.h"

// Registered under its key so the registration order is complete; video playback
// has no implementation on Linux here.
class VideoPlaybackPlugin : public UnsupportedPlugin {
    Q_OBJECT
public:
    explicit VideoPlaybackPlugin(QObject* parent = nullptr) : UnsupportedPlugin(kolvane::channels::plugin::VideoPlayback, parent) {}
};
