#pragma once

#include "app_export.h"
#include "models/user/UserCalendarListInfo.h"
#include <QString>

#include <nlohmann/json.hpp>

// The reply of the calendar fetch.
struct APP_EXPORT UserCalendarListModel {
    qint64 code = 0;
    UserCalendarListInfo data;
    QString message;
    qint64 time = 0;
    QString token;

    // Every key required and of its kind (JsonReadError otherwise).
    static UserCalendarListModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const UserCalendarListModel&) const = default;
};
