#pragma once

#include "app_export.h"

#include <QString>

#include <nlohmann/json.hpp>

// One file or folder of the cloud drive as its REST API reports it. "fs_id"
// and "path" are required; the rest take 0 or empty text when missing, since
// listings and picture lists do not report the same keys.
struct APP_EXPORT DriveFileEntry {
    qint64 fsId = 0;
    QString path;
    QString serverFilename;
    qint64 isdir = 0;
    qint64 size = 0;
    QString md5;
    qint64 category = 0;
    qint64 serverCtime = 0;
    qint64 serverMtime = 0;
    qint64 localCtime = 0;
    qint64 localMtime = 0;
    // Picture lists only: "icon", "url1", "url2", "url3"; null elsewhere.
    nlohmann::ordered_json thumbs;

    bool isFolder() const { return isdir == 1; }
    // The last path segment (the picture list does not always name the file).
    QString fileName() const;

    static DriveFileEntry fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const DriveFileEntry&) const = default;
};
