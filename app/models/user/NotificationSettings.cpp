#include "models/user/NotificationSettings.h"

#include "models/common/JsonRecord.h"

using Json = nlohmann::ordered_json;

namespace {
using T = JsonRecord<NotificationSettings>;
const T& table()
{
    using S = NotificationSettings;
    static const T t {
        T::required("chat_notification", &S::chatNotification),
        T::required("comment_notification", &S::commentNotification),
        T::required("fans_notification", &S::fansNotification),
        T::required("favorites_notification", &S::favoritesNotification),
        T::required("likes_notification", &S::likesNotification),
        T::required("notification_settings_id", &S::notificationSettingsId),
    };
    return t;
}
} // namespace

NotificationSettings NotificationSettings::fromJson(const Json& json) { return table().read(json); }

Json NotificationSettings::toJson() const { return table().write(*this); }
