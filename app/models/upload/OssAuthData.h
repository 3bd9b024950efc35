#pragma once

#include "app_export.h"

#include <QString>

#include <nlohmann/json.hpp>

// Temporary credentials for the object store, as the platform hands them out.
// The secret's key really has a space in it: "access KeySecret".
struct APP_EXPORT OssAuthData {
    QString accessKeyId;
    QString accessKeySecret; // never logged or shown
    QString securityToken; // never logged or shown
    QString expiration; // ISO 8601

    // All four keys required texts (JsonReadError otherwise).
    static OssAuthData fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const OssAuthData&) const = default;
};
