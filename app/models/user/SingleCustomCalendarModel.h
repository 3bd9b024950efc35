#pragma once

#include "app_export.h"
#include "models/user/SingleCustomCalendarData.h"

#include <QString>
#include <optional>

#include <nlohmann/json.hpp>

// The reply of the single-schedule fetch; unlike the other calendar replies
// its token may be null.
struct APP_EXPORT SingleCustomCalendarModel {
    qint64 code = 0;
    SingleCustomCalendarData data;
    QString message;
    qint64 time = 0;
    std::optional<QString> token;

    // Every key required and of its kind (JsonReadError otherwise).
    static SingleCustomCalendarModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const SingleCustomCalendarModel&) const = default;
};
