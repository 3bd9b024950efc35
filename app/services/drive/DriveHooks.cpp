#include "services/drive/DriveHooks.h"

#include "services/core/GetUserInfoServe.h"
#include "services/download/AddImageWaterMark.h"
#include "services/drive/BaiduDiskManager.h"
#include "services/upload/ImageUploader.h"

void DriveHooks::install()
{
    BaiduDiskManager::compressImage = &ImageUploader::compressImage;
    BaiduDiskManager::addWatermark = &DriveHooks::watermarkForSeller;
}

QCoro::Task<std::optional<QByteArray>> DriveHooks::watermarkForSeller(QByteArray picture, qint64 sellerId)
{
    const SellerWatermark mark = co_await GetUserInfoServe::setSellerWatermark(sellerId);
    if (!mark.error.isEmpty())
        co_return std::nullopt;
    if (!mark.prepared)
        co_return picture;
    co_return co_await AddImageWaterMark::addImageWatermark(picture, mark.image);
}
