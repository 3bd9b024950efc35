#pragma once

#include "app_export.h"

#include <QString>

#include <nlohmann/json.hpp>

// One appointment on the user's calendar; a custom schedule of the user's own
// has the type name "自定义日程" and its schedule id as "target_id".
struct APP_EXPORT UserCalendarData {
    qint64 beginTime = 0; // seconds since the epoch
    qint64 endTime = 0;
    QString subject;
    qint64 oppositeUid = 0;
    QString oppositeName;
    QString oppositeAvatarUrl;
    qint64 goodsTypePid = 0;
    QString goodsTypeName;
    QString location;
    qint64 targetId = 0;
    QString chatId;

    // Every key required and of its kind (JsonReadError otherwise).
    static UserCalendarData fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const UserCalendarData&) const = default;
};
