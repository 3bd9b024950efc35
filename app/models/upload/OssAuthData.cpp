/*
 * Binds the four credential texts to their JSON keys in one static table, which reading and
 * writing both go through.
 */
#include "models/upload/OssAuthData.h"

#include "models/common/JsonRecord.h"

namespace {
const JsonRecord<OssAuthData>& ossAuthDataTable()
{
    using T = JsonRecord<OssAuthData>;
    // The strings are matched as they stand; closing the space in the second would make a reply
    // with the spaced key fail.
    static const T t { T::required("accessKeyId", &OssAuthData::accessKeyId),
        T::required("access KeySecret", &OssAuthData::accessKeySecret),
        T::required("securityToken", &OssAuthData::securityToken),
        T::required("expiration", &OssAuthData::expiration) };
    return t;
}
} // namespace

OssAuthData OssAuthData::fromJson(const nlohmann::ordered_json& json) { return ossAuthDataTable().read(json); }

nlohmann::ordered_json OssAuthData::toJson() const { return ossAuthDataTable().write(*this); }
