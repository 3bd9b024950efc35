/*
 * Reads and writes the status reply's envelope, with the status record nested under "data".
 */
#include "models/baiduDisk/CheckBaiduDiskExpireStatusModel.h"

#include "models/common/NullExdata.h"

namespace {
const JsonRecord<CheckBaiduDiskExpireStatusModel>& checkBaiduDiskExpireStatusModelTable()
{
    using M = CheckBaiduDiskExpireStatusModel;
    using T = JsonRecord<M>;
    // "exdata" has no member in the struct, so its entry comes from a shared helper. "token" is
    // the only nullable entry, matching its optional member.
    static const T t { T::required("code", &M::code), T::required("data", &M::data), nullExdataField<M>(),
        T::required("message", &M::message), T::required("time", &M::time), T::nullable("token", &M::token) };
    return t;
}
} // namespace

CheckBaiduDiskExpireStatusModel CheckBaiduDiskExpireStatusModel::fromJson(const nlohmann::ordered_json& json)
{
    return checkBaiduDiskExpireStatusModelTable().read(json);
}

nlohmann::ordered_json CheckBaiduDiskExpireStatusModel::toJson() const
{
    return checkBaiduDiskExpireStatusModelTable().write(*this);
}
