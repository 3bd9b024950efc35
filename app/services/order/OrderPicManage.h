#pragma once

#include "app_export.h"

#include "models/baiduDisk/BaiduImageFile.h"
#include "models/upload/UploadUrlsModel.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

// Records pictures uploaded into an order on the platform.
class APP_EXPORT OrderPicManage {
public:
    static inline const QString OriginalPicPath = QStringLiteral("/mobileapp/order/order_upload/post_one_original_pic");

    // Records one original just uploaded to the seller's drive. `size` is in
    // whole KiB; a missing address is passed as empty text. The new record's
    // id, or 0 on any failure (silently). The reply's "data" decides, not its
    // code; a reply with data renews the session.
    QCoro::Task<qint64> createOneOriginalPicLog(qint64 orderId, QString url, QString compressedImgUrl, qint64 size,
        qint64 width, qint64 height, QString localPath, QString name);

    // Records an original whose upload arrived: the drive paths of the pair
    // (or the object store's addresses), the local file's size in whole KiB
    // and its pixels as its header gives them (0 × 0 when unreadable). The
    // record's id, or 0; each outcome goes to the log, so that the log never
    // calls a picture uploaded whose record was not made.
    QCoro::Task<qint64> recordUploadedOriginal(qint64 orderId, QString localPath, QString name,
        std::shared_ptr<BaiduImageFile> onDrive, std::optional<UploadUrlsModel> urls = std::nullopt);
};
