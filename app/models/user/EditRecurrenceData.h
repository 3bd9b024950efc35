#pragma once

#include "app_export.h"

#include <QString>

#include <nlohmann/json.hpp>

// One weekday of the business hours as read for editing; the times carry
// only their local hour and minute.
struct APP_EXPORT EditRecurrenceData {
    qint64 beginTime = 0;
    qint64 dayOfWeek = 0; // 1 = Monday … 7 = Sunday
    qint64 endTime = 0;
    bool isInBusiness = false;

    // Every key required and of its kind (JsonReadError otherwise).
    static EditRecurrenceData fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const EditRecurrenceData&) const = default;
};
