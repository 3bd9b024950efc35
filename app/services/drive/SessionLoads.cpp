#include "services/drive/SessionLoads.h"

#include "services/cloudSpace/CreditManager.h"
#include "services/core/GlobalData.h"
#include "services/core/HttpsClient.h"
#include "services/drive/BaiduDiskAuthService.h"
#include "services/drive/BaiduDiskManager.h"
#include "services/drive/ConstantBaiduDiskAuth.h"
#include "services/transfer/ConstantTransferList.h"

#include <memory>

void SessionLoads::start()
{
    _getCloudSpaceInfo();
    _initBaiduDisk();
    initTransferList();
}

QCoro::Task<> SessionLoads::_getCloudSpaceInfo()
{
    // The usage is fetched for the upload quota check; nothing of it is shown here.
    co_await CreditManager::getUserCloudSpace();
}

QCoro::Task<> SessionLoads::_initBaiduDisk()
{
    HttpsClient client;
    BaiduDiskAuthService service(client);
    co_await service.checkExpireStatus();
    const std::optional<BaiduDiskAuthData> stored = ConstantBaiduDiskAuth::getData();
    if (!stored)
        co_return;
    GlobalData::baiduDiskAuthData = *stored;
    // Not awaited by anyone: uploads use whatever level is recorded when they start.
    auto manager = std::make_unique<BaiduDiskManager>(stored->accessToken);
    co_await manager->getVipInfo();
}

void SessionLoads::initTransferList()
{
    // Nothing stored for this account still replaces whatever the queue held.
    std::optional<QList<TransfersModel>> list = ConstantTransferList::getData();
    if (setFileList)
        setFileList(list.value_or(QList<TransfersModel>()));
}
