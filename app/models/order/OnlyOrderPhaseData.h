#pragma once

#include "app_export.h"

#include <QString>

#include <nlohmann/json.hpp>

// The bare phase of an order: the buyer's phase decides the next step.
struct APP_EXPORT OnlyOrderPhaseData {
    qint64 buyerPhaseSort = 0;
    qint64 sellerPhaseSort = 0;
    qint64 status = 0;

    // Every key required (JsonReadError otherwise).
    static OnlyOrderPhaseData fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const OnlyOrderPhaseData&) const = default;
};
