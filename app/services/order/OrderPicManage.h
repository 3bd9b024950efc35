#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QString>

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
};
