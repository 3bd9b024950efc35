#pragma once

#include "app_export.h"
#include "models/upload/OssAuthData.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// The reply of the credentials call: every key required, "exdata" null and
// "token" a text or null (JsonReadError otherwise).
struct APP_EXPORT OssAuthModel {
    qint64 code = 0;
    OssAuthData data;
    QString message;
    qint64 time = 0;
    std::optional<QString> token;

    static OssAuthModel fromJson(const nlohmann::ordered_json& json);
    // "exdata" is written as null, a missing token as null.
    nlohmann::ordered_json toJson() const;

    bool operator==(const OssAuthModel&) const = default;
};
