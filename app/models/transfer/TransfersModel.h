#pragma once

#include "app_export.h"
#include "models/transfer/BaiduTransferTask.h"
#include "models/upload/UploadUrlsModel.h"
#include "platform/files/DestinationFile.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// One upload or download of one file. The queue changes `status`, `imgSent`
// and `imgSize` in place while it runs the task, so pages and the queue share
// one object per task.
struct APP_EXPORT TransfersModel {
    enum Status : int { Waiting = 1, Running = 2, Done = 3, Paused = 4, Failed = 5 };

    QString id;
    bool isBaiduDisk = false;
    qint64 orderId = 0;
    QString title;
    // Upload: the local path. Drive download: the drive path. Plain download: the address.
    QString path;
    QString savePath;
    qint64 status = Waiting;
    qint64 imgSize = 0;
    qint64 imgWidth = 0;
    qint64 imgHeight = 0;
    qint64 imgSent = 0;
    // Creation time in whole seconds; the transfer list sorts and dates by it.
    std::optional<qint64> modifyTime;
    bool isUpload = false;
    std::optional<QString> assetId;
    std::optional<QString> compressedImgUrl;
    std::optional<BaiduTransferTask> baiduTask;
    bool needWatermark = false;
    // An upload whose file arrived and whose record with its order was not
    // made (refused, or never sent because the account left first): true.
    // Stored only when set.
    std::optional<bool> unrecorded;
    // Drive uploads: the MD5 of the picture's content once it was read, which
    // tells this picture from another of the same name. Stored only when set.
    std::optional<QString> contentMd5;
    // Drive uploads: true once this task itself stored the picture (not found
    // there already), so that the order's group hears of it. Stored only when set.
    std::optional<bool> uploadedHere;
    // Object-store uploads whose record was not made: the addresses the file
    // got on the store, so that a resume, in this run or a later one, sends
    // only the record. Stored only when set.
    std::optional<UploadUrlsModel> storedUrls;
    // Drive uploads: true once the drive's last step (its create) went out
    // for the picture itself, set before it goes: the drive may make the
    // picture whatever becomes of the answer (a run killed meanwhile never
    // hears it), and the picture found there later is this task's. Stored
    // only when set.
    std::optional<bool> createSent;
    // Downloads: what becomes of a file found at `savePath`. A name the user
    // typed in a save dialog replaces only the file the dialog asked about,
    // as it was then. Otherwise a file already there is kept and the download
    // takes a free name beside it, which `savePath` then holds. Not stored: a
    // task of an earlier run keeps both.
    DestinationFile::Existing existing = DestinationFile::Existing::keepBoth();
    // The user took the task off the list: it is never carried out, whatever
    // run still holds it. Not stored.
    bool removed = false;
    // Why the last run of the task failed, when known (no space …), to show
    // with the failure. Not stored.
    QString failure;

    // Every one of the seventeen keys must be present with its kind
    // (JsonReadError otherwise); "unrecorded", "contentMd5", "uploadedHere",
    // "storedUrls" and "createSent" may be absent.
    static TransfersModel fromMap(const nlohmann::ordered_json& map);
    // The seventeen keys in field order.
    nlohmann::ordered_json toMap() const;
    // One task per object, in order; JsonReadError when any one does not read.
    static QList<TransfersModel> fromMapList(const nlohmann::ordered_json& list);

    static TransfersModel fromJson(const nlohmann::ordered_json& json) { return fromMap(json); }
    nlohmann::ordered_json toJson() const { return toMap(); }

    bool operator==(const TransfersModel&) const = default;
};
