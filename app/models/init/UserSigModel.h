#pragma once

#include "app_export.h"
#include "models/init/UserSigData.h"

// The reply of the signature call: every key required and typed ("exdata"
// must be null).
struct APP_EXPORT UserSigModel {
    qint64 code = 0;
    UserSigData data;
    QString message;
    qint64 time = 0;
    QString token;

    static UserSigModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
};
