/*
 * Maps a usage row to and from JSON through one static table, built on first use. Reading stops at
 * the first key that does not fit and throws JsonReadError naming it.
 */
#include "models/cloudSpace/CloudSpaceDetailData.h"

#include "models/common/JsonRecord.h"

namespace {
const JsonRecord<CloudSpaceDetailData>& cloudSpaceDetailDataTable()
{
    using D = CloudSpaceDetailData;
    using T = JsonRecord<D>;
    // Listing order is also the written key order.
    static const T t { T::required("total_size", &D::totalSize), T::required("target_type", &D::targetType),
        T::required("target_id", &D::targetId), T::required("title", &D::title),
        T::required("updatetime", &D::updatetime) };
    return t;
}
} // namespace

CloudSpaceDetailData CloudSpaceDetailData::fromJson(const nlohmann::ordered_json& json)
{
    return cloudSpaceDetailDataTable().read(json);
}

nlohmann::ordered_json CloudSpaceDetailData::toJson() const { return cloudSpaceDetailDataTable().write(*this); }
