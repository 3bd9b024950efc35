/*
 * Fills the two function slots of BaiduDiskManager, so that its transfers reach the compression
 * and watermark services through them.
 */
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

QCoro::Task<std::optional<QByteArray>> DriveHooks::watermarkForSeller(
    QByteArray picture, qint64 sellerId, QString* why)
{
    const SellerWatermark mark = co_await GetUserInfoServe::setSellerWatermark(sellerId);
    // Tested before `prepared`: a failed lookup must end with nothing, or the picture could pass
    // below as one whose seller has no watermark.
    if (!mark.error.isEmpty()) {
        if (why)
            *why = mark.error;
        co_return std::nullopt;
    }
    if (!mark.prepared)
        co_return picture;
    std::optional<QByteArray> drawn = co_await AddImageWaterMark::addImageWatermark(picture, mark.image);
    if (!drawn && why)
        *why = AddImageWaterMark::NotDrawnText;
    co_return drawn;
}
