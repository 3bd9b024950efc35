#pragma once

#include "app_export.h"
#include "models/baiduDisk/DriveFileEntry.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// The cloud-drive part of a transfer task. The drive file is held for a
// download while it runs and never stored.
struct APP_EXPORT BaiduTransferTask {
    std::optional<DriveFileEntry> file;
    // The order's seller's drive token: the queue opens a drive handle with it.
    QString accessToken;
    // Order id, "_", buyer's name.
    std::optional<QString> orderDirName;
    // Uploads: true sends the picture to the refined folder.
    std::optional<bool> isRefinedPic;
    // Downloads: the drive file's id, so that a download of an earlier run
    // can be made again. Stored only when set.
    std::optional<qint64> fsId;

    // "accessToken" (text), "orderDirName" (text or null), "isRefinedPic"
    // (truth value or null), all present, and "fsId" when set; `file` stays empty.
    static BaiduTransferTask fromMap(const nlohmann::ordered_json& map);
    nlohmann::ordered_json toMap() const;

    // The names a record table expects.
    static BaiduTransferTask fromJson(const nlohmann::ordered_json& json) { return fromMap(json); }
    nlohmann::ordered_json toJson() const { return toMap(); }

    bool operator==(const BaiduTransferTask&) const = default;
};
