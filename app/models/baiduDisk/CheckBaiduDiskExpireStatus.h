#pragma once

#include "app_export.h"

#include <QString>

#include <nlohmann/json.hpp>

// The data of the drive authorisation status reply; every key is required.
struct APP_EXPORT CheckBaiduDiskExpireStatus {
    bool expireStatus = false;
    qint64 expireTime = 0;
    QString expireMsg;
    QString accessToken;
    QString refreshToken;

    static CheckBaiduDiskExpireStatus fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const CheckBaiduDiskExpireStatus&) const = default;
};
