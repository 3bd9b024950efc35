#pragma once

#include "app_export.h"

#include <QString>

#include <nlohmann/json.hpp>

// One uploaded picture as the client keeps it: the public addresses of the
// original and of its compressed copy, and the original's size in whole KiB.
// Its JSON form uses camelCase keys, in this order.
struct APP_EXPORT ContentImageUrlData {
    QString originalImageUrl;
    QString compressedImageUrl;
    qint64 originalImageSize = 0;

    static ContentImageUrlData fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const ContentImageUrlData&) const = default;
};
