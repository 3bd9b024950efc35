#pragma once

#include "app_export.h"
#include "models/cloudSpace/CloudSpaceDetailData.h"

#include <QList>

#include <nlohmann/json.hpp>

// The signed-in user's storage usage on the platform; every key is required.
struct APP_EXPORT CloudSpaceInfoData {
    qint64 contentFileSize = 0;
    qint64 orderFileSize = 0;
    QList<CloudSpaceDetailData> spaceDetail;
    qint64 totalSpaceSize = 0; // bytes
    double monthCloudExpense = 0;

    static CloudSpaceInfoData fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const CloudSpaceInfoData&) const = default;
};
