#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QString>

// Records on the platform a picture the file page uploaded on its own (no
// order: order id 0).
class APP_EXPORT OrderImageRecordServe {
public:
    static inline const QString Path = QStringLiteral("/mobileapp/order/order_upload/post_one_original_pic");

    // `size` is in whole KiB; width and height are 0 for a file that is no
    // picture. The new record's id when the reply's "data" is a number above
    // 0 (its token is then kept), else 0; failures are not reported.
    static QCoro::Task<qint64> createOneOriginalPicLog(QString compressedImgUrl, qint64 size, qint64 height,
        QString url, QString localPath, QString name, qint64 width);
};
