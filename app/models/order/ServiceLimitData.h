#pragma once

#include "app_export.h"

#include <QString>

#include <nlohmann/json.hpp>

// The refining quota of an order: the original limit plus the added pictures
// (a number in text, possibly with a fraction, rounded up by its reader).
struct APP_EXPORT ServiceLimitData {
    QString addServiceNum;
    QString addServicePrice;
    QString addServiceUnit;
    qint64 originalLimit = 0;

    // Every key required (JsonReadError otherwise).
    static ServiceLimitData fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const ServiceLimitData&) const = default;
};
