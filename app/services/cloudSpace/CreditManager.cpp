/*
 * Passes the cloud-space request straight on to GetMyCloudUsage and returns its outcome unchanged.
 */
#include "services/cloudSpace/CreditManager.h"

#include "services/cloudSpace/GetMyCloudUsage.h"

QCoro::Task<std::optional<CloudSpaceInfoData>> CreditManager::getUserCloudSpace()
{
    co_return co_await GetMyCloudUsage::call();
}
