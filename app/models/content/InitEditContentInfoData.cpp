/*
 * Reads one post loaded for editing, and its pictures, from JSON and writes them back. Two tables
 * do the work, one for a picture and one for the post, whose attach_picture member is a list of
 * those pictures; a picture that does not fit fails the post as a whole.
 */
#include "models/content/InitEditContentInfoData.h"

#include "models/common/JsonRecord.h"

using Json = nlohmann::ordered_json;

namespace {
const JsonRecord<initeditcontent::AttachPicture>& pictureTable()
{
    using R = initeditcontent::AttachPicture;
    using T = JsonRecord<R>;
    static const T t { T::required("compressed_img_url", &R::compressedImgUrl), T::required("url", &R::url),
        T::required("size", &R::size) };
    return t;
}

const JsonRecord<InitEditContentInfoData>& editPostTable()
{
    using R = InitEditContentInfoData;
    using T = JsonRecord<R>;
    // photo_location_desc and photo_location_id are flat keys here, where the listing's post nests
    // a photo location record, so the two post forms cannot be exchanged.
    static const T t { T::required("attach_picture", &R::attachPicture), T::required("content", &R::content),
        T::required("cover_url", &R::coverUrl), T::required("id", &R::id),
        T::required("photo_location_desc", &R::photoLocationDesc),
        T::required("photo_location_id", &R::photoLocationId), T::required("title", &R::title),
        T::required("user_id", &R::userId), T::required("single_img_price", &R::singleImgPrice),
        T::required("group_img_price", &R::groupImgPrice), T::required("role_code", &R::roleCode) };
    return t;
}
} // namespace

namespace initeditcontent {
AttachPicture AttachPicture::fromJson(const Json& json) { return pictureTable().read(json); }
Json AttachPicture::toJson() const { return pictureTable().write(*this); }
} // namespace initeditcontent

InitEditContentInfoData InitEditContentInfoData::fromJson(const Json& json) { return editPostTable().read(json); }
Json InitEditContentInfoData::toJson() const { return editPostTable().write(*this); }
