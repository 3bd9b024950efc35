#pragma once

#include "app_export.h"

#include <QString>

#include <nlohmann/json.hpp>

// The buyer's side of an order's phase, as the chat page shows it.
struct APP_EXPORT BuyerPhaseInfo {
    QString buyerAction;
    QString buyerGuide;
    qint64 buyerPhaseSort = 0;
    QString buyerRoute;

    // Every key required (JsonReadError otherwise).
    static BuyerPhaseInfo fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const BuyerPhaseInfo&) const = default;
};
