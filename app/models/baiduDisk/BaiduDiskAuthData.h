#pragma once

#include "app_export.h"

#include <QString>

#include <nlohmann/json.hpp>

// The signed-in user's authorisation for their own cloud drive, as the
// platform renews it. All five keys are required.
struct APP_EXPORT BaiduDiskAuthData {
    QString accessToken;
    QString refreshToken;
    qint64 expireTime = 0;
    bool expireStatus = false;
    QString expireMsg;

    static BaiduDiskAuthData fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    // For diagnostics: names the record and its expiry, never the tokens.
    QString toString() const;

    bool operator==(const BaiduDiskAuthData&) const = default;
};
