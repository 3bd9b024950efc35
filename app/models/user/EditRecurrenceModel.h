#pragma once

#include "app_export.h"
#include "models/user/EditRecurrenceData.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

// The reply of the business-hours fetch.
struct APP_EXPORT EditRecurrenceModel {
    qint64 code = 0;
    QList<EditRecurrenceData> data;
    QString message;
    qint64 time = 0;
    QString token;

    // Every key required and of its kind (JsonReadError otherwise).
    static EditRecurrenceModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const EditRecurrenceModel&) const = default;
};
