/*
 * Reads and writes the signature record through one shared table of two entries, sig as text and
 * appid as an integer; an appid sent as text is refused.
 */
#include "models/init/UserSigData.h"

#include "models/common/JsonRecord.h"

namespace {
using UserSigDataRecord = JsonRecord<UserSigData>;
const UserSigDataRecord& userSigDataTable()
{
    static const UserSigDataRecord t { UserSigDataRecord::required("sig", &UserSigData::sig),
        UserSigDataRecord::required("appid", &UserSigData::appid) };
    return t;
}
} // namespace

UserSigData UserSigData::fromJson(const nlohmann::ordered_json& json) { return userSigDataTable().read(json); }

nlohmann::ordered_json UserSigData::toJson() const { return userSigDataTable().write(*this); }
