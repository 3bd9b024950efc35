#pragma once

#include "app_export.h"
#include "models/order/MovieScriptData.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

// The reply that carries a list of shots (an order's script, a page of the
// user's history), read strictly: "code", "data", "exdata" (null), "message",
// "time" and "token" all present and of their kinds, or JsonReadError.
struct APP_EXPORT MovieScriptModel {
    qint64 code = 0;
    QList<MovieScriptData> data;
    QString message;
    qint64 time = 0;
    QString token;

    static MovieScriptModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
};
