#pragma once

#include "app_export.h"
#include "models/baiduDisk/CheckBaiduDiskExpireStatus.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// The reply envelope of the drive authorisation status request, read
// strictly: every key with its kind, "exdata" null, "token" text or null.
struct APP_EXPORT CheckBaiduDiskExpireStatusModel {
    qint64 code = 0;
    CheckBaiduDiskExpireStatus data;
    QString message;
    qint64 time = 0;
    std::optional<QString> token;

    static CheckBaiduDiskExpireStatusModel fromJson(const nlohmann::ordered_json& json);
    // "exdata" is written as null.
    nlohmann::ordered_json toJson() const;

    bool operator==(const CheckBaiduDiskExpireStatusModel&) const = default;
};
