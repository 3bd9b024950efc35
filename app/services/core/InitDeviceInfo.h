#pragma once

#include "app_export.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

// Fills ConstConfig::platform and ConstConfig::deviceId from the host's
// device information.
class APP_EXPORT InitDeviceInfo {
public:
    // False when the host could not answer; the device id is then "unknown".
    static QCoro::Task<bool> call();

    // An identifier for this client only, derived from the machine id by a
    // keyed hash, so the raw machine id never leaves the computer and cannot
    // be matched with what other programs report. "unknown" without one.
    static QString appSpecificId(const QByteArray& machineId);

    static inline const QString Platform = QStringLiteral("mac");
};
