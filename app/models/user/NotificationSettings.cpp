#include "models/user/NotificationSettings.h"

#include "models/common/JsonFields.h"

using Json = nlohmann::ordered_json;

NotificationSettings NotificationSettings::fromJson(const Json& json)
{
    NotificationSettings s;
    s.chatNotification = JsonFields::requireBool(json, "chat_notification");
    s.commentNotification = JsonFields::requireBool(json, "comment_notification");
    s.fansNotification = JsonFields::requireBool(json, "fans_notification");
    s.favoritesNotification = JsonFields::requireBool(json, "favorites_notification");
    s.likesNotification = JsonFields::requireBool(json, "likes_notification");
    s.notificationSettingsId = JsonFields::requireInteger(json, "notification_settings_id");
    return s;
}

Json NotificationSettings::toJson() const
{
    Json j = Json::object();
    j["chat_notification"] = chatNotification;
    j["comment_notification"] = commentNotification;
    j["fans_notification"] = fansNotification;
    j["favorites_notification"] = favoritesNotification;
    j["likes_notification"] = likesNotification;
    j["notification_settings_id"] = notificationSettingsId;
    return j;
}
