/*
 * Turns one post of the own-posts listing, with its pictures, author, places and like and favorite
 * state, from JSON into records and back. Each record has one key table, built on first use and
 * then shared by its fromJson and toJson, so the two directions cannot drift apart. The post's
 * table names members that are themselves such records, and a failure in a nested record fails the
 * whole post. The toString methods only build text and take no part in the JSON.
 */
#include "models/content/ContentWaterfallData.h"

#include "models/common/JsonRecord.h"

using Json = nlohmann::ordered_json;

namespace contentwaterfall {

namespace {
// Gives the toString methods a QString for a bool, because the many-argument form of arg they use
// takes strings.
QString yesNo(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

const JsonRecord<AttachPicture>& attachTable()
{
    using R = AttachPicture;
    using T = JsonRecord<R>;
    // The order here is the order toJson writes. Each key takes its expected kind from the member:
    // is_bought must be a truth value, size an integer.
    static const T t { T::required("compressed_img_url", &R::compressedImgUrl),
        T::required("entrance_content_id", &R::entranceContentId),
        T::required("original_content_id", &R::originalContentId), T::required("id", &R::id),
        T::required("img_access_id", &R::imgAccessId), T::required("is_bought", &R::isBought),
        T::required("name", &R::name), T::required("single_img_price", &R::singleImgPrice), T::required("url", &R::url),
        T::required("size", &R::size), T::required("pin_id", &R::pinId), T::required("is_pinned", &R::isPinned),
        T::required("user_id", &R::userId) };
    return t;
}

const JsonRecord<UserInfo>& userTable()
{
    using R = UserInfo;
    using T = JsonRecord<R>;
    static const T t { T::required("avatar_url", &R::avatarUrl), T::required("id", &R::id),
        T::required("name", &R::name), T::required("my_follow_id", &R::myFollowId),
        T::required("is_my_follow", &R::isMyFollow), T::required("follow_me_id", &R::followMeId),
        T::required("is_follow_me", &R::isFollowMe) };
    return t;
}

// latitude and longitude bind to QString members, so a reply carrying them as JSON numbers is
// refused.
const JsonRecord<PhotoLocationInfo>& photoLocationTable()
{
    using R = PhotoLocationInfo;
    using T = JsonRecord<R>;
    static const T t { T::required("city", &R::city), T::required("country", &R::country),
        T::required("district", &R::district), T::required("id", &R::id), T::required("latitude", &R::latitude),
        T::required("location_desc", &R::locationDesc), T::required("longitude", &R::longitude) };
    return t;
}

// Holds four of the photo location's keys and no coordinates or description, so the two location
// tables are not interchangeable.
const JsonRecord<PostLocationInfo>& postLocationTable()
{
    using R = PostLocationInfo;
    using T = JsonRecord<R>;
    static const T t { T::required("city", &R::city), T::required("country", &R::country),
        T::required("district", &R::district), T::required("id", &R::id) };
    return t;
}

const JsonRecord<MyLikeInfo>& likeTable()
{
    using T = JsonRecord<MyLikeInfo>;
    static const T t { T::required("id", &MyLikeInfo::id), T::required("is_liked", &MyLikeInfo::isLiked) };
    return t;
}

const JsonRecord<MyFavoriteInfo>& favoriteTable()
{
    using T = JsonRecord<MyFavoriteInfo>;
    static const T t { T::required("id", &MyFavoriteInfo::id),
        T::required("is_favorited", &MyFavoriteInfo::isFavorited) };
    return t;
}
} // namespace

AttachPicture AttachPicture::fromJson(const Json& json) { return attachTable().read(json); }
Json AttachPicture::toJson() const { return attachTable().write(*this); }

UserInfo UserInfo::fromJson(const Json& json) { return userTable().read(json); }
Json UserInfo::toJson() const { return userTable().write(*this); }
QString UserInfo::toString() const
{
    // All four values go into one arg call, which fills the places in a single pass. With chained
    // calls a user name such as "%3" would itself be taken for a place and replaced by a later
    // value.
    return QStringLiteral("UserInfo(id: %1, name: %2, isMyFollow: %3, isFollowMe: %4)")
        .arg(QString::number(id), name, yesNo(isMyFollow), yesNo(isFollowMe));
}

PhotoLocationInfo PhotoLocationInfo::fromJson(const Json& json) { return photoLocationTable().read(json); }
Json PhotoLocationInfo::toJson() const { return photoLocationTable().write(*this); }

PostLocationInfo PostLocationInfo::fromJson(const Json& json) { return postLocationTable().read(json); }
Json PostLocationInfo::toJson() const { return postLocationTable().write(*this); }

MyLikeInfo MyLikeInfo::fromJson(const Json& json) { return likeTable().read(json); }
Json MyLikeInfo::toJson() const { return likeTable().write(*this); }
QString MyLikeInfo::toString() const
{
    return QStringLiteral("MyLikeInfo(id: %1, isLiked: %2)").arg(QString::number(id), yesNo(isLiked));
}

MyFavoriteInfo MyFavoriteInfo::fromJson(const Json& json) { return favoriteTable().read(json); }
Json MyFavoriteInfo::toJson() const { return favoriteTable().write(*this); }
QString MyFavoriteInfo::toString() const
{
    return QStringLiteral("MyFavoriteInfo(id: %1, isFavorited: %2)").arg(QString::number(id), yesNo(isFavorited));
}

} // namespace contentwaterfall

namespace {
// attach_picture must hold a list, and one picture without, say, pin_id throws JsonReadError for
// the post instead of giving a post with fewer pictures.
const JsonRecord<ContentWaterfallData>& postTable()
{
    using R = ContentWaterfallData;
    using T = JsonRecord<R>;
    // A new field needs both a member and an entry here; a member without an entry keeps its
    // default after reading and is left out of toJson.
    static const T t { T::required("attach_picture", &R::attachPicture), T::required("content", &R::content),
        T::required("cover_url", &R::coverUrl), T::required("group_img_price", &R::groupImgPrice),
        T::required("id", &R::id), T::required("my_favorite_info", &R::myFavoriteInfo),
        T::required("my_like_info", &R::myLikeInfo), T::required("num_likes", &R::numLikes),
        T::required("num_favorites", &R::numFavorites), T::required("num_forwards", &R::numForwards),
        T::required("num_comments", &R::numComments), T::required("num_views", &R::numViews),
        T::required("num_reads", &R::numReads), T::required("photo_location_info", &R::photoLocationInfo),
        T::required("post_location_info", &R::postLocationInfo), T::required("single_img_price", &R::singleImgPrice),
        T::required("title", &R::title), T::required("updatetime", &R::updatetime),
        T::required("user_info", &R::userInfo), T::required("status", &R::status), T::required("type", &R::type) };
    return t;
}
} // namespace

ContentWaterfallData ContentWaterfallData::fromJson(const Json& json) { return postTable().read(json); }
Json ContentWaterfallData::toJson() const { return postTable().write(*this); }

QString ContentWaterfallData::toString() const
{
    // pictures shows how many there are, not their content. status appears as the raw number, so a
    // draft prints as 1. As in UserInfo::toString, the single arg call leaves a title containing
    // "%3" unchanged.
    return QStringLiteral("ContentWaterfallData(id: %1, title: %2, status: %3, pictures: %4, singleImgPrice: %5, "
                          "groupImgPrice: %6, numViews: %7, numLikes: %8, updatetime: %9)")
        .arg(QString::number(id), title, QString::number(status), QString::number(attachPicture.size()),
            QString::number(singleImgPrice), QString::number(groupImgPrice), QString::number(numViews),
            QString::number(numLikes), QString::number(updatetime));
}
