#pragma once

#include "UnsupportedPlugin.h"

// Registered under its key so the registration order is complete; the audio session
// has no implementation on Linux here.
class AudioSessionPlugin : public UnsupportedPlugin {
    Q_OBJECT
public:
    explicit AudioSessionPlugin(QObject* parent = nullptr) : UnsupportedPlugin(kolvane::channels::plugin::AudioSession, parent) {}
};
