#pragma once

#include "app_export.h"

#include <QString>

#include <nlohmann/json.hpp>

// One weekday of the business hours as the calendar reply carries them.
struct APP_EXPORT UserRecurrenceData {
    qint64 beginTime = 0;
    qint64 endTime = 0;
    qint64 dayOfWeek = 0;

    // Every key required and of its kind (JsonReadError otherwise).
    static UserRecurrenceData fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const UserRecurrenceData&) const = default;
};
