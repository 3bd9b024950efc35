/*
 * Converts the notification switches and their id to and from JSON through one static table, used
 * by both directions so that the keys cannot drift apart.
 */
#include "models/user/NotificationSettings.h"

#include "models/common/JsonRecord.h"

using Json = nlohmann::ordered_json;

namespace {
using NotificationSettingsRecord = JsonRecord<NotificationSettings>;
const NotificationSettingsRecord& notificationSettingsTable()
{
    using S = NotificationSettings;
    // The defaults in the struct serve records made in code, not gaps in the JSON: a missing
    // switch is an error and does not read as off. The id is an integer among booleans, so it
    // takes a number.
    static const NotificationSettingsRecord t {
        NotificationSettingsRecord::required("chat_notification", &S::chatNotification),
        NotificationSettingsRecord::required("comment_notification", &S::commentNotification),
        NotificationSettingsRecord::required("fans_notification", &S::fansNotification),
        NotificationSettingsRecord::required("favorites_notification", &S::favoritesNotification),
        NotificationSettingsRecord::required("likes_notification", &S::likesNotification),
        NotificationSettingsRecord::required("notification_settings_id", &S::notificationSettingsId),
    };
    return t;
}
} // namespace

NotificationSettings NotificationSettings::fromJson(const Json& json) { return notificationSettingsTable().read(json); }

Json NotificationSettings::toJson() const { return notificationSettingsTable().write(*this); }
