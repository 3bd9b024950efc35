#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QString>
#include <QVariantMap>

#include <nlohmann/json.hpp>

// The device report sent after every sign-in: which machine and which build
// of the client the session belongs to.
class APP_EXPORT UploadLoginDeviceServe {
public:
    static inline const QString Path = QStringLiteral("/mobileapp/user/pass/post_login_device_info");

    // Builds and sends the report; true when the server accepted it (its
    // token is then stored). Fails silently.
    static QCoro::Task<bool> call();
    // "brand", "is_physical_device", "uuid" and "model", from the host's
    // device information.
    static QCoro::Task<nlohmann::ordered_json> getDeviceInfo();
    // The machine's maker and product name as the firmware gives them;
    // "unknown" where it gives none.
    static nlohmann::ordered_json _readMacOsDeviceInfo(const QVariantMap& deviceInfo);
};
