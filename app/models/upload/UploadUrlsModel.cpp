/*
 * Reads and writes the two image addresses through one static table, so both directions use the
 * same keys.
 */
#include "models/upload/UploadUrlsModel.h"

#include "models/common/JsonRecord.h"

namespace {
const JsonRecord<UploadUrlsModel>& uploadUrlsTable()
{
    using R = UploadUrlsModel;
    using T = JsonRecord<R>;
    // With both entries required, a stored pair that lacks one address is refused, not half
    // filled.
    static const T t { T::required("originalImageUrl", &R::originalImageUrl),
        T::required("compressedImageUrl", &R::compressedImageUrl) };
    return t;
}
} // namespace

UploadUrlsModel UploadUrlsModel::fromJson(const nlohmann::ordered_json& json) { return uploadUrlsTable().read(json); }

nlohmann::ordered_json UploadUrlsModel::toJson() const { return uploadUrlsTable().write(*this); }
