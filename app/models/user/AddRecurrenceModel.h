#pragma once

#include "app_export.h"

#include <QString>

#include <nlohmann/json.hpp>

// One weekday of the business hours as sent. The flag goes out as 1 or 0 and
// comes back (EditRecurrenceData) as a truth value.
struct APP_EXPORT AddRecurrenceModel {
    qint64 beginTime = 0;
    qint64 endTime = 0;
    qint64 dayOfWeek = 0;
    qint64 isInBusiness = 0;

    // Every key required and of its kind (JsonReadError otherwise).
    static AddRecurrenceModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const AddRecurrenceModel&) const = default;
};
