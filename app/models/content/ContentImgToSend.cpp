/*
 * Builds a picture-save entry from an uploaded picture and converts it to and from JSON through
 * one table. The picture's three keys are spelled as in ContentImageUrlData, so a rename has to be
 * made in both tables.
 */
#include "models/content/ContentImgToSend.h"

#include "models/common/JsonRecord.h"

namespace {
const JsonRecord<ContentImgToSend>& contentImgToSendTable()
{
    using R = ContentImgToSend;
    using T = JsonRecord<R>;
    static const T t { T::required("originalImageUrl", &R::originalImageUrl),
        T::required("compressedImageUrl", &R::compressedImageUrl),
        T::required("originalImageSize", &R::originalImageSize),
        T::required("entranceContentId", &R::entranceContentId),
        T::required("originalContentId", &R::originalContentId), T::required("singleImgPrice", &R::singleImgPrice) };
    return t;
}
} // namespace

// Both ids receive contentId, as for a picture new to that post; an entry whose ids differ has to
// be set up by other means. The price is copied unchecked.
ContentImgToSend ContentImgToSend::of(const ContentImageUrlData& picture, qint64 contentId, qint64 singleImgPrice)
{
    ContentImgToSend entry;
    entry.originalImageUrl = picture.originalImageUrl;
    entry.compressedImageUrl = picture.compressedImageUrl;
    entry.originalImageSize = picture.originalImageSize;
    entry.entranceContentId = contentId;
    entry.originalContentId = contentId;
    entry.singleImgPrice = singleImgPrice;
    return entry;
}

ContentImgToSend ContentImgToSend::fromJson(const nlohmann::ordered_json& json)
{
    return contentImgToSendTable().read(json);
}
nlohmann::ordered_json ContentImgToSend::toJson() const { return contentImgToSendTable().write(*this); }
