#pragma once

#include "HostPlugin.h"

// Facts about the computer, as one map from "info".
class DeviceInfoPlugin : public HostPlugin {
    Q_OBJECT
public:
    explicit DeviceInfoPlugin(QObject* parent = nullptr);

    static QVariantMap info();
};
