/*
 * Converts the usage totals and their nested rows through one table, so fromJson and toJson agree
 * on keys and order.
 */
#include "models/cloudSpace/CloudSpaceInfoData.h"

#include "models/common/JsonRecord.h"

namespace {
const JsonRecord<CloudSpaceInfoData>& cloudSpaceInfoDataTable()
{
    using D = CloudSpaceInfoData;
    using T = JsonRecord<D>;
    // An empty spaceDetail list is accepted, but one malformed row makes the whole read throw. An
    // expense of 3 reads as 3.0.
    static const T t { T::required("contentFileSize", &D::contentFileSize),
        T::required("orderFileSize", &D::orderFileSize), T::required("spaceDetail", &D::spaceDetail),
        T::required("totalSpaceSize", &D::totalSpaceSize), T::required("monthCloudExpense", &D::monthCloudExpense) };
    return t;
}
} // namespace

CloudSpaceInfoData CloudSpaceInfoData::fromJson(const nlohmann::ordered_json& json)
{
    return cloudSpaceInfoDataTable().read(json);
}

nlohmann::ordered_json CloudSpaceInfoData::toJson() const { return cloudSpaceInfoDataTable().write(*this); }
