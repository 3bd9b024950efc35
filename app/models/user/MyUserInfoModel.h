#pragma once

#include "app_export.h"
#include "models/user/MyUserInfoData.h"

#include <QString>

#include <nlohmann/json.hpp>

// The reply of the profile fetch, read strictly: every key is required with
// its type and "exdata" must be null (JsonReadError otherwise).
struct APP_EXPORT MyUserInfoModel {
    qint64 code = 0;
    MyUserInfoData data;
    QString message;
    qint64 time = 0;
    QString token;

    static MyUserInfoModel fromJson(const nlohmann::ordered_json& json);
    // "exdata" is written as null.
    nlohmann::ordered_json toJson() const;

    bool operator==(const MyUserInfoModel&) const = default;
};
