#pragma once

#include "HostPlugin.h"

// Whether the machine is online: "check" answers "online", "offline" or
// "unknown"; changes arrive as "onChanged" events.
class ConnectivityPlugin : public HostPlugin {
    Q_OBJECT
public:
    explicit ConnectivityPlugin(QObject* parent = nullptr);

private:
    void ensureBackend();
    bool m_backendTried = false;
};
