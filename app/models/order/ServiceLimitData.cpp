/*
 * Reads and writes the refining quota through one table of keys and fields, built on first use.
 */
#include "models/order/ServiceLimitData.h"

#include "models/common/JsonRecord.h"

namespace {
const JsonRecord<ServiceLimitData>& serviceLimitDataTable()
{
    using T = JsonRecord<ServiceLimitData>;
    // The type of the field decides what JSON is accepted: the three added-service values are
    // texts, original_limit a number. Changing a field's type changes the format too.
    static const T t {
        T::required("add_service_num", &ServiceLimitData::addServiceNum),
        T::required("add_service_price", &ServiceLimitData::addServicePrice),
        T::required("add_service_unit", &ServiceLimitData::addServiceUnit),
        T::required("original_limit", &ServiceLimitData::originalLimit),
    };
    return t;
}
} // namespace

ServiceLimitData ServiceLimitData::fromJson(const nlohmann::ordered_json& json)
{
    return serviceLimitDataTable().read(json);
}

nlohmann::ordered_json ServiceLimitData::toJson() const { return serviceLimitDataTable().write(*this); }
