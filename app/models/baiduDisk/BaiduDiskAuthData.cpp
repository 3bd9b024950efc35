/*
 * Converts the authorisation record to and from JSON through one field table, so that reading and
 * writing use the same keys.
 */
#include "models/baiduDisk/BaiduDiskAuthData.h"

#include "models/common/JsonRecord.h"

namespace {
const JsonRecord<BaiduDiskAuthData>& baiduDiskAuthDataTable()
{
    using T = JsonRecord<BaiduDiskAuthData>;
    // Built on the first call and shared afterwards; each entry ties a key to its member, so a new
    // member needs an entry here to be read or written.
    static const T t { T::required("access_token", &BaiduDiskAuthData::accessToken),
        T::required("refresh_token", &BaiduDiskAuthData::refreshToken),
        T::required("expire_time", &BaiduDiskAuthData::expireTime),
        T::required("expire_status", &BaiduDiskAuthData::expireStatus),
        T::required("expire_msg", &BaiduDiskAuthData::expireMsg) };
    return t;
}
} // namespace

BaiduDiskAuthData BaiduDiskAuthData::fromJson(const nlohmann::ordered_json& json)
{
    return baiduDiskAuthDataTable().read(json);
}

nlohmann::ordered_json BaiduDiskAuthData::toJson() const { return baiduDiskAuthDataTable().write(*this); }

QString BaiduDiskAuthData::toString() const
{
    return QStringLiteral("BaiduDiskAuthData(expireTime: %1)").arg(expireTime);
}
