#pragma once

#include "app_export.h"

#include <QString>

#include <nlohmann/json.hpp>

// The seller's side of an order's phase, as the chat page shows it.
struct APP_EXPORT SellerPhaseInfo {
    QString sellerAction;
    QString sellerGuide;
    qint64 sellerPhaseSort = 0;
    QString sellerRoute;

    // Every key required (JsonReadError otherwise).
    static SellerPhaseInfo fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const SellerPhaseInfo&) const = default;
};
