/*
 * Stores and restores the drive part of a transfer task through one key table.
 */
#include "models/transfer/BaiduTransferTask.h"

#include "models/common/JsonRecord.h"

namespace {
const JsonRecord<BaiduTransferTask>& baiduTransferTaskTable()
{
    using B = BaiduTransferTask;
    using T = JsonRecord<B>;
    // The entry kinds differ when a value is unset: orderDirName and isRefinedPic are written as
    // null, while fsId leaves no key at all.
    static const T t { T::required("accessToken", &B::accessToken), T::nullable("orderDirName", &B::orderDirName),
        T::nullable("isRefinedPic", &B::isRefinedPic), T::maybe("fsId", &B::fsId) };
    return t;
}
} // namespace

BaiduTransferTask BaiduTransferTask::fromMap(const nlohmann::ordered_json& map)
{
    return baiduTransferTaskTable().read(map);
}

nlohmann::ordered_json BaiduTransferTask::toMap() const { return baiduTransferTaskTable().write(*this); }
