#pragma once

#include "app_export.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// The object every platform reply carries. Read leniently: a key that is
// missing or of another kind leaves its field empty or 0.
struct APP_EXPORT ResponseEnvelope {
    qint64 code = 0;
    nlohmann::ordered_json data;
    nlohmann::ordered_json exdata;
    QString message;
    qint64 time = 0;
    QString token;
    // A reply without an integer "code" is never a success.
    bool hasCode = false;

    // What an error toast says when a call got no reply at all, and so no
    // "message" to show.
    static inline const QString NoReplyMessage = QStringLiteral("网络异常，请稍后重试");

    // Nothing when there was no reply or it is not a JSON object.
    static std::optional<ResponseEnvelope> read(const std::optional<nlohmann::ordered_json>& reply);
    bool ok() const { return hasCode && code == 0; }
};
