/*
 * Reads and writes the authorisation status through a single field table, which both directions
 * share.
 */
#include "models/baiduDisk/CheckBaiduDiskExpireStatus.h"

#include "models/common/JsonRecord.h"

namespace {
const JsonRecord<CheckBaiduDiskExpireStatus>& checkBaiduDiskExpireStatusTable()
{
    using T = JsonRecord<CheckBaiduDiskExpireStatus>;
    // The order here differs from that of the authorisation record with the same five keys.
    // Entries are matched to members by pointer, so the order of the struct's members does not
    // matter.
    static const T t { T::required("expire_status", &CheckBaiduDiskExpireStatus::expireStatus),
        T::required("expire_time", &CheckBaiduDiskExpireStatus::expireTime),
        T::required("expire_msg", &CheckBaiduDiskExpireStatus::expireMsg),
        T::required("access_token", &CheckBaiduDiskExpireStatus::accessToken),
        T::required("refresh_token", &CheckBaiduDiskExpireStatus::refreshToken) };
    return t;
}
} // namespace

CheckBaiduDiskExpireStatus CheckBaiduDiskExpireStatus::fromJson(const nlohmann::ordered_json& json)
{
    return checkBaiduDiskExpireStatusTable().read(json);
}

nlohmann::ordered_json CheckBaiduDiskExpireStatus::toJson() const
{
    return checkBaiduDiskExpireStatusTable().write(*this);
}
