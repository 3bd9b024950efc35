#pragma once

#include "HostPlugin.h"

// Keeping the screen awake has no portable form on Linux desktops; the plug-in
// says so instead of pretending it worked.
class ScreenWakePlugin : public HostPlugin {
    Q_OBJECT
public:
    explicit ScreenWakePlugin(QObject* parent = nullptr);
};
