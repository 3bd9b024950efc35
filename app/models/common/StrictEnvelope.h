#pragma once

#include "app_export.h"

#include <QString>

#include <nlohmann/json.hpp>

// The reply envelope read strictly: "code", "message", "time" and "token" with
// their types and "exdata" null, or JsonReadError. "data" is the caller's.
struct APP_EXPORT StrictEnvelope {
    qint64 code = 0;
    QString message;
    qint64 time = 0;
    QString token;

    static StrictEnvelope read(const nlohmann::ordered_json& json);
    // The envelope's JSON in its key order with `data` in place.
    nlohmann::ordered_json toJson(const nlohmann::ordered_json& data) const;
};
