#include "models/init/UserSigData.h"

#include "models/common/JsonRecord.h"

namespace {
using T = JsonRecord<UserSigData>;
const T& table()
{
    static const T t { T::required("sig", &UserSigData::sig), T::required("appid", &UserSigData::appid) };
    return t;
}
} // namespace

UserSigData UserSigData::fromJson(const nlohmann::ordered_json& json) { return table().read(json); }

nlohmann::ordered_json UserSigData::toJson() const { return table().write(*this); }
