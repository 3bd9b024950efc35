#pragma once

#include "app_export.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

namespace initeditcontent {

// One picture of a post loaded for editing: its two addresses and the
// original's size in KiB. The listing's record of the same name is
// contentwaterfall::AttachPicture.
struct APP_EXPORT AttachPicture {
    QString compressedImgUrl;
    QString url;
    qint64 size = 0;

    static AttachPicture fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const AttachPicture&) const = default;
};

} // namespace initeditcontent

// One post loaded for editing. Every key required and of its kind
// (JsonReadError otherwise); written back in the same order.
struct APP_EXPORT InitEditContentInfoData {
    QList<initeditcontent::AttachPicture> attachPicture;
    QString content;
    QString coverUrl;
    qint64 id = 0;
    QString photoLocationDesc;
    qint64 photoLocationId = 0;
    QString title;
    qint64 userId = 0;
    qint64 singleImgPrice = 0;
    qint64 groupImgPrice = 0;
    qint64 roleCode = 0;

    static InitEditContentInfoData fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const InitEditContentInfoData&) const = default;
};
