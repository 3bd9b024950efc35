#pragma once

#include "UnsupportedPlugin.h"

// Registered under its key so the registration order is complete; window effects (translucency)
// has no implementation on Linux here.
class WindowEffectsPlugin : public UnsupportedPlugin {
    Q_OBJECT
public:
    explicit WindowEffectsPlugin(QObject* parent = nullptr) : UnsupportedPlugin(kolvane::channels::plugin::WindowEffects, parent) {}
};
