/*
 * Converts an uploaded picture's record through one table shared by both directions. The addresses
 * are checked as texts and not as URLs, so an empty one passes, and the size may be any signed
 * 64-bit integer.
 */
#include "models/content/ContentImageUrlData.h"

#include "models/common/JsonRecord.h"

namespace {
const JsonRecord<ContentImageUrlData>& contentImageUrlDataTable()
{
    using R = ContentImageUrlData;
    using T = JsonRecord<R>;
    static const T t { T::required("originalImageUrl", &R::originalImageUrl),
        T::required("compressedImageUrl", &R::compressedImageUrl),
        T::required("originalImageSize", &R::originalImageSize) };
    return t;
}
} // namespace

ContentImageUrlData ContentImageUrlData::fromJson(const nlohmann::ordered_json& json)
{
    return contentImageUrlDataTable().read(json);
}
nlohmann::ordered_json ContentImageUrlData::toJson() const { return contentImageUrlDataTable().write(*this); }
