/*
 * Reads and writes the usage reply through one table, which delegates "data" to its own record. A
 * nonzero code is not refused here, and "data" must still fit.
 */
#include "models/cloudSpace/CloudSpaceInfoModel.h"

#include "models/common/NullExdata.h"

namespace {
const JsonRecord<CloudSpaceInfoModel>& cloudSpaceInfoModelTable()
{
    using M = CloudSpaceInfoModel;
    using T = JsonRecord<M>;
    // A missing token throws; a null one becomes an empty optional.
    static const T t { T::required("code", &M::code), T::required("data", &M::data), nullExdataField<M>(),
        T::required("message", &M::message), T::required("time", &M::time), T::nullable("token", &M::token) };
    return t;
}
} // namespace

CloudSpaceInfoModel CloudSpaceInfoModel::fromJson(const nlohmann::ordered_json& json)
{
    return cloudSpaceInfoModelTable().read(json);
}

nlohmann::ordered_json CloudSpaceInfoModel::toJson() const { return cloudSpaceInfoModelTable().write(*this); }
