#pragma once

#include "UnsupportedPlugin.h"

// Registered under its key so the registration order is complete; audio playback
// has no implementation on Linux here.
class AudioPlaybackPlugin : public UnsupportedPlugin {
    Q_OBJECT
public:
    explicit AudioPlaybackPlugin(QObject* parent = nullptr) : UnsupportedPlugin(kolvane::channels::plugin::AudioPlayback, parent) {}
};
