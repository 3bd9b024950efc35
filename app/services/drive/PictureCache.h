#pragma once

#include "app_export.h"
#include "models/baiduDisk/DriveFileEntry.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class BaiduDiskManager;

// Drive pictures shown once are kept in the documents folder and indexed in
// the everlasting picture box by "kolvanebaidupan" + drive path. One path
// holds different files over time (a picture moved away, another of its name
// stored there since), so the local file is named by the MD5 of the whole
// drive path, "-", the drive's file id and the extension: an entry whose file
// bears another id (or none, as entries written before ids were kept) is
// another picture's, and the path's file is fetched again in its place. An
// original and its compressed copy (same name, other folder) and the same
// camera name in two orders never share a file.
class APP_EXPORT PictureCache {
public:
    static QString keyFor(const QString& drivePath);
    static QString localPathFor(const DriveFileEntry& item);

    // The local copy of this very drive file when the cache holds it.
    static std::optional<QString> cached(const DriveFileEntry& item);

    // The local copy, fetched from the drive on a miss (and then recorded);
    // nothing on failure, with "Failed to download image: " and the reason.
    static QCoro::Task<std::optional<QString>> getImagePath(
        std::shared_ptr<BaiduDiskManager> manager, DriveFileEntry item, QString* error = nullptr);
};
