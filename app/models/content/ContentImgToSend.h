#pragma once

#include "app_export.h"
#include "models/content/ContentImageUrlData.h"

#include <QString>

#include <nlohmann/json.hpp>

// One entry of a post's picture save: the picture's three fields, the post
// id twice (the post the picture entered through and the one it first
// belonged to) and the single-picture price. camelCase keys, in this order.
struct APP_EXPORT ContentImgToSend {
    QString originalImageUrl;
    QString compressedImageUrl;
    qint64 originalImageSize = 0;
    qint64 entranceContentId = 0;
    qint64 originalContentId = 0;
    qint64 singleImgPrice = 0;

    static ContentImgToSend of(const ContentImageUrlData& picture, qint64 contentId, qint64 singleImgPrice);
    static ContentImgToSend fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const ContentImgToSend&) const = default;
};
