#pragma once

#include "app_export.h"

#include <QString>

#include <nlohmann/json.hpp>

// The public addresses of a paired upload: the picture itself and its
// compressed copy (sent to the platform as "url" and "compressed_img_url").
// Its JSON form, kept with a task whose record is still to be made, uses
// these names as keys, in this order.
struct APP_EXPORT UploadUrlsModel {
    QString originalImageUrl;
    QString compressedImageUrl;

    static UploadUrlsModel fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const UploadUrlsModel&) const = default;
};
