#pragma once

#include "app_export.h"

#include <QString>

#include <nlohmann/json.hpp>

// One row of the cloud-space usage; every key is required.
struct APP_EXPORT CloudSpaceDetailData {
    qint64 totalSize = 0;
    qint64 targetType = 0;
    qint64 targetId = 0;
    QString title;
    qint64 updatetime = 0; // seconds since the epoch

    static CloudSpaceDetailData fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const CloudSpaceDetailData&) const = default;
};
