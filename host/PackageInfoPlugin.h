#pragma once

#include "HostPlugin.h"

// The program's name and version, as one map from "info".
class PackageInfoPlugin : public HostPlugin {
    Q_OBJECT
public:
    explicit PackageInfoPlugin(QObject* parent = nullptr);
};
