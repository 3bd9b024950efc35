#pragma once

#include "app_export.h"

#include <QString>

// The public addresses of a paired upload: the picture itself and its
// compressed copy (sent to the platform as "url" and "compressed_img_url").
struct APP_EXPORT UploadUrlsModel {
    QString originalImageUrl;
    QString compressedImageUrl;

    bool operator==(const UploadUrlsModel&) const = default;
};
