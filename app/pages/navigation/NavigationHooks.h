#pragma once

#include "app_export.h"

#include <functional>

class QWidget;

// The session services the navigation shell starts; each is wired in by the
// part of the client that owns it. An unset hook is skipped.
class APP_EXPORT NavigationHooks {
public:
    // Everything else the session needs when the shell first appears: the
    // cloud-space usage, the cloud-drive authorisation with its membership
    // level and the stored transfer list. Started, not awaited.
    static inline std::function<void(QWidget* shell)> startSessionLoads;

    static void resetForTest()
    {
        startSessionLoads = nullptr;
    }
};
