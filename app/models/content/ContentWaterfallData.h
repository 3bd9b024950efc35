#pragma once

#include "app_export.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

// One post of the signed-in user's own listing, with the records nested in
// it. Every key required and of its kind (JsonReadError otherwise); written
// back in the same order.
namespace contentwaterfall {

// One picture of a listed post. The editor's load has a record of the same
// name with three keys (initeditcontent::AttachPicture); the two never mix.
struct APP_EXPORT AttachPicture {
    QString compressedImgUrl;
    qint64 entranceContentId = 0;
    qint64 originalContentId = 0;
    qint64 id = 0;
    qint64 imgAccessId = 0;
    bool isBought = false;
    QString name;
    qint64 singleImgPrice = 0;
    QString url;
    qint64 size = 0; // KiB
    qint64 pinId = 0;
    bool isPinned = false;
    qint64 userId = 0;

    static AttachPicture fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const AttachPicture&) const = default;
};

// The post's author.
struct APP_EXPORT UserInfo {
    QString avatarUrl;
    qint64 id = 0;
    QString name;
    qint64 myFollowId = 0;
    bool isMyFollow = false;
    qint64 followMeId = 0;
    bool isFollowMe = false;

    static UserInfo fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const UserInfo&) const = default;
};

// Where the pictures were taken; latitude and longitude are texts.
struct APP_EXPORT PhotoLocationInfo {
    QString city;
    QString country;
    QString district;
    qint64 id = 0;
    QString latitude;
    QString locationDesc;
    QString longitude;

    static PhotoLocationInfo fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const PhotoLocationInfo&) const = default;
};

// Where the post was made.
struct APP_EXPORT PostLocationInfo {
    QString city;
    QString country;
    QString district;
    qint64 id = 0;

    static PostLocationInfo fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const PostLocationInfo&) const = default;
};

struct APP_EXPORT MyLikeInfo {
    qint64 id = 0;
    bool isLiked = false;

    static MyLikeInfo fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const MyLikeInfo&) const = default;
};

struct APP_EXPORT MyFavoriteInfo {
    qint64 id = 0;
    bool isFavorited = false;

    static MyFavoriteInfo fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    QString toString() const;
    bool operator==(const MyFavoriteInfo&) const = default;
};

} // namespace contentwaterfall

struct APP_EXPORT ContentWaterfallData {
    QList<contentwaterfall::AttachPicture> attachPicture;
    QString content;
    QString coverUrl;
    qint64 groupImgPrice = 0;
    qint64 id = 0;
    contentwaterfall::MyFavoriteInfo myFavoriteInfo;
    contentwaterfall::MyLikeInfo myLikeInfo;
    qint64 numLikes = 0;
    qint64 numFavorites = 0;
    qint64 numForwards = 0;
    qint64 numComments = 0;
    qint64 numViews = 0;
    qint64 numReads = 0;
    contentwaterfall::PhotoLocationInfo photoLocationInfo;
    contentwaterfall::PostLocationInfo postLocationInfo;
    qint64 singleImgPrice = 0;
    QString title;
    qint64 updatetime = 0;
    contentwaterfall::UserInfo userInfo;
    qint64 status = 0; // 0 published, 1 draft
    qint64 type = 0;

    static ContentWaterfallData fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    // One line for the console: the record's name and its main fields.
    QString toString() const;
    bool operator==(const ContentWaterfallData&) const = default;
};
