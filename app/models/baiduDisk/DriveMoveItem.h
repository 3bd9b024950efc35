#pragma once

#include "app_export.h"

#include <QString>

#include <nlohmann/json.hpp>

// One entry of a move request: the file's absolute drive path, the absolute
// destination folder and the name it takes there.
struct APP_EXPORT DriveMoveItem {
    QString path;
    QString dest;
    QString newname;

    static DriveMoveItem fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const DriveMoveItem&) const = default;
};
