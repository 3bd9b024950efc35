#pragma once

#include "app_export.h"
#include "models/baiduDisk/DriveFileEntry.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class BaiduDiskManager;

// Drive pictures shown once are kept in the documents folder and indexed in
// the everlasting picture box by "kolvanebaidupan" + drive path. The local
// file is named by the MD5 of the whole drive path plus the extension, so an
// original and its compressed copy (same name, other folder) and the same
// camera name in two orders never share a file.
class APP_EXPORT PictureCache {
public:
    static QString keyFor(const QString& drivePath);
    static QString localPathFor(const QString& drivePath);

    // The local copy, fetched from the drive on a miss (and then recorded);
    // nothing on failure, with "Failed to download image: " and the reason.
    static QCoro::Task<std::optional<QString>> getImagePath(
        std::shared_ptr<BaiduDiskManager> manager, DriveFileEntry item, QString* error = nullptr);
};
