#pragma once

#include "app_export.h"
#include "platform/files/DestinationFile.h"
#include "platform/network/TransferCancellation.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>

// Fetches one public address into a chosen local file. The body goes to disk
// as it arrives and the file appears only when it is complete and the reply
// was a success: a 404 or a broken transfer leaves nothing at the path.
// A file already there stays unless the caller says it may be replaced.
class APP_EXPORT DownloadServe {
public:
    // Bytes received so far and the announced length (1 when none was announced).
    using Progress = std::function<void(qint64 received, qint64 total)>;

    // True when the file was saved: at `savePath`, or, when a file of that
    // name is there and `existing` is KeepBoth, beside it under a free name
    // (`savedAs` gets where). Once `cancellation` is cancelled the transfer
    // ends and the folder is left as it was. `error` gets a failure's reason.
    static QCoro::Task<bool> saveFileToLocal(QString url, QString savePath, Progress downloadProgress = {},
        std::shared_ptr<kolvane::network::TransferCancellation> cancellation = {},
        DestinationFile::Existing existing = DestinationFile::Existing::keepBoth(), QString* savedAs = nullptr,
        QString* error = nullptr);
};
