#pragma once

#include "app_export.h"
#include "models/cloudSpace/CloudSpaceInfoData.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// The reply envelope of the cloud-space usage, read strictly: every key with
// its kind, "exdata" null, "token" text or null.
struct APP_EXPORT CloudSpaceInfoModel {
    qint64 code = 0;
    CloudSpaceInfoData data;
    QString message;
    qint64 time = 0;
    std::optional<QString> token;

    static CloudSpaceInfoModel fromJson(const nlohmann::ordered_json& json);
    // "exdata" is written as null.
    nlohmann::ordered_json toJson() const;

    bool operator==(const CloudSpaceInfoModel&) const = default;
};
