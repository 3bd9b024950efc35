#pragma once

#include "app_export.h"
#include "platform/files/DestinationFile.h"
#include "platform/network/TransferCancellation.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

// A sample picture from the object store with both watermarks: the store's
// own text watermark, asked for in the address's query, and the seller's
// picture watermark drawn by the client. With a seller watermark the saved
// bytes are PNG, whatever the name the caller chose. Every file of a download
// lives in a private folder of its own, so downloads running side by side
// never share one.
class APP_EXPORT DownloadWithWatermarkServe {
public:
    // Bytes received so far and the reply's length (0 when it gives none).
    using Progress = std::function<void(qint64 received, qint64 total)>;

    // The store's image-processing query appended to the picture's address.
    static QString watermarkQuery();

    // True when the file was saved: at `savePath`, or, when a file of that
    // name is there and `existing` is KeepBoth, beside it under a free name
    // (`savedAs` gets where); false on any failure (nothing is written then),
    // cancellation included, and `failure` gets why. A seller whose profile
    // cannot be read is a failure, never a picture without the watermark.
    static QCoro::Task<bool> saveFileToGalleryWithWatermark(Progress progress, QString url, QString savePath,
        qint64 sellerId, std::shared_ptr<kolvane::network::TransferCancellation> cancellation = {},
        DestinationFile::Existing existing = DestinationFile::Existing::keepBoth(), QString* savedAs = nullptr,
        QString* failure = nullptr);
};
