#pragma once

#include "app_export.h"

#include <QtGlobal>

#include <nlohmann/json.hpp>

// Which notices the user has switched on, as the profile carries them.
struct APP_EXPORT NotificationSettings {
    bool chatNotification = false;
    bool commentNotification = false;
    bool fansNotification = false;
    bool favoritesNotification = false;
    bool likesNotification = false;
    qint64 notificationSettingsId = 0;

    // Every key required (JsonReadError otherwise).
    static NotificationSettings fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const NotificationSettings&) const = default;
};
