#pragma once

#include "app_export.h"

#include <QString>

#include <nlohmann/json.hpp>

// One custom schedule as it is loaded for editing.
struct APP_EXPORT SingleCustomCalendarData {
    qint64 beginTime = 0;
    qint64 endTime = 0;
    qint64 id = 0;
    qint64 locationId = 0;
    qint64 otherUserId = 0;
    QString title;
    QString location;

    // Every key required and of its kind (JsonReadError otherwise).
    static SingleCustomCalendarData fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const SingleCustomCalendarData&) const = default;
};
