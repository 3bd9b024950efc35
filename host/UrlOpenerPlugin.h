#pragma once

#include "HostPlugin.h"

// Opens web addresses in the browser and local files or folders with the
// desktop's opener. Never through a shell.
class UrlOpenerPlugin : public HostPlugin {
    Q_OBJECT
public:
    explicit UrlOpenerPlugin(QObject* parent = nullptr);
};
