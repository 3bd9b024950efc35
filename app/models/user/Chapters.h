#pragma once

#include "app_export.h"

#include <QString>

#include <nlohmann/json.hpp>

// One chapter of a user's profile.
struct APP_EXPORT Chapters {
    qint64 id = 0;
    QString title;

    // Both keys required (JsonReadError otherwise).
    static Chapters fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const Chapters&) const = default;
};
