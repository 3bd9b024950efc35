#pragma once

#include "app_export.h"
#include "models/upload/UploadUrlsModel.h"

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
    // The record of the local file stored on the object store at `urls`: its
    // name, size and (a picture's) width and height are read from the file
    // now. True when the platform made the record.
    static QCoro::Task<bool> recordStoredFile(QString localPath, UploadUrlsModel urls);
};
