#pragma once

#include "app_export.h"

#include <QString>

#include <nlohmann/json.hpp>

// The vote summary of an order under dispute; carried with the order.
struct APP_EXPORT VoteInfo {
    qint64 id = 0;
    QString refund;
    qint64 supportBuyerCount = 0;
    qint64 totalVoteCount = 0;
    qint64 updatetime = 0;

    // Every key required (JsonReadError otherwise).
    static VoteInfo fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const VoteInfo&) const = default;
};
