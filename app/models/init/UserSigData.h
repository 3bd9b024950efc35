#pragma once

#include "app_export.h"

#include <QString>

#include <nlohmann/json.hpp>

// The chat user signature; a credential, never logged or stored.
struct APP_EXPORT UserSigData {
    QString sig;
    qint64 appid = 0;

    // Both keys required with their types; JsonReadError otherwise.
    static UserSigData fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
};
