#pragma once

#include "app_export.h"
#include "models/baiduDisk/BaiduImageDirType.h"
#include "models/baiduDisk/BaiduImageFile.h"
#include "models/baiduDisk/DriveFileEntry.h"
#include "models/baiduDisk/DriveMoveItem.h"
#include "platform/drive/DriveRestClient.h"
#include "platform/files/DestinationFile.h"
#include "services/drive/DriveFolderListings.h"
#include "services/drive/UploadDigests.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <limits>
#include <memory>
#include <optional>

// A handle on one cloud-drive account, made from one access token: the
// seller's token of an order, or the signed-in user's own. Order pictures
// live in the drive's app folder "/apps/Ostrela/", one folder per order
// (order id, "_", buyer's name) with "原图" and "压缩" copies of each picture
// folder. Every operation catches its own failures, logs them and answers
// its failure value (an empty list, false, nothing); nothing is retried.
// Handles are cheap: the caller keeps one alive while it awaits an operation.
class APP_EXPORT BaiduDiskManager {
public:
    static inline const QString AppFolder = QStringLiteral("/apps/Ostrela/");
    static inline const QString OriginalCopyFolder = QStringLiteral("原图");
    static inline const QString CompressedCopyFolder = QStringLiteral("压缩");
    // The cache key of a drive picture: this prefix followed by its drive path.
    static inline const QString CacheKeyPrefix = QStringLiteral("kolvanebaidupan");
    static constexpr int MaxMetaIds = 100;

    explicit BaiduDiskManager(QString accessToken);

    // The handle's requests end when `cancellation` is cancelled (see
    // DriveRestClient::setCancellation). An upload whose last step (create)
    // was already sent is let finish: only its answer tells what it became.
    void setCancellation(std::shared_ptr<kolvane::drive::DriveCancellation> cancellation);
    // The folders this handle lists are read from (and kept in) `listings`
    // when they are known there; the files its uploads make join them.
    void setFolderListings(std::shared_ptr<DriveFolderListings> listings);

    QString accessToken;
    // Listings, metadata and downloads; folder creation and moves; uploads.
    kolvane::drive::DriveRestClient getInfoClient;
    kolvane::drive::DriveRestClient manageFileClient;
    kolvane::drive::DriveRestClient uploadClient;

    // The most entries the drive gives for one picture-list request.
    static constexpr int ImageListPageSize = 1000;
    // A `num` for a listing that reads every page there is.
    static constexpr int Everything = std::numeric_limits<int>::max();
    // The pictures in AppFolder + relPath (and below it with `recursion`), at
    // most `num`, read page after page until a short one.
    QCoro::Task<QList<DriveFileEntry>> getImgList(int num, QString relPath, bool recursion = false);
    // The same, for callers that must tell a failed listing (no reply, a
    // refusal, a reply that does not read) from an empty folder: nothing then.
    QCoro::Task<std::optional<QList<DriveFileEntry>>> listImages(int num, QString relPath, bool recursion = false);
    // The most entries the drive gives for one folder-list request, and the
    // most pages read of one folder.
    static constexpr int ListPageSize = 1000;
    static constexpr int MaxListPages = 200;
    // Every file and folder directly inside AppFolder + relPath, every page.
    QCoro::Task<QList<DriveFileEntry>> getFileList(QString relPath);
    // True when the folder AppFolder + relPath was made (false when it exists).
    QCoro::Task<bool> createFolder(QString relPath);
    // One request for all items; a name that exists in the destination keeps
    // both files (the drive renames the moved one). Failures are only logged.
    QCoro::Task<> moveFile(QList<DriveMoveItem> items);
    // One item of a move whose outcome is read back. The file is known by
    // what it is: its drive file id (kept through moves), or where that is
    // not known its content (md5 and size); another file of its name and
    // size in the destination is not it.
    struct KnownMove {
        DriveMoveItem item;
        qint64 size = 0;
        qint64 fsId = 0;
        QString md5;
        // An earlier move of the same request whose file this one stands
        // beside under one name (a picture's two copies); -1: none.
        qsizetype sameNameAs = -1;
    };
    // The same, for callers that must know where the files went: each as it
    // lies in its destination now, in the order of the moves; nothing when
    // one is not there. The destinations are read first: a file already
    // there is an earlier move that came through (its answer lost) and is
    // not moved again. A name another file holds in a destination keeps
    // both, as an upload beside it does: the moved file takes the first
    // "stem(N).ext" free there, and the files of one `sameNameAs` group one
    // name free in all their destinations. A request that fails or whose
    // answer is lost is settled by reading the destinations again.
    QCoro::Task<std::optional<QList<DriveFileEntry>>> moveKnownFiles(QList<KnownMove> moves);
    // The files, when every one already lies in its destination; nothing
    // when one does not or a destination cannot be read.
    QCoro::Task<std::optional<QList<DriveFileEntry>>> movesArrived(QList<KnownMove> moves);
    // The drive file's content in a private temporary file; nothing on failure.
    QCoro::Task<std::optional<QString>> getBaiduDiskFile(DriveFileEntry entry);
    // True when the order's folders exist or were made. A name holding "/" or
    // a control character (or empty, "." or "..") is refused: false, nothing made.
    QCoro::Task<bool> checkOrderFolderIntegrity(QString orderDirName);
    // Reads the account's membership level into GlobalData::baiduDiskVipType.
    QCoro::Task<> getVipInfo();
    // Metadata with download addresses of 1 to 100 files ("list" items);
    // nothing when refused or failed.
    QCoro::Task<std::optional<nlohmann::ordered_json>> getFileMetas(QList<qint64> fsIds);

    // A fraction from 0 to 1 and whether the transfer is still running.
    using Progress = std::function<void(double fraction, bool running)>;
    static constexpr int MaxPartsInFlight = 5;

    // What an order picture upload found out beside its result.
    struct PairReport {
        // Why the compressed copy could not be written (for the user).
        QString copyFailure;
        // The MD5 of the picture's content, once it was read.
        QString contentMd5;
        // The picture itself was in its folder already (the same content):
        // nothing of it was sent.
        bool foundThere = false;
    };
    // Puts a picture and its compressed copy into the order's picture folder
    // ("原图" and "压缩"), side by side; progress is the mean of the two.
    // Nothing when either half failed (a half that arrived stays on the drive).
    // With `lookFirst` (every queue upload), the folder is read first: a
    // picture there with the same content, under whatever name, is taken as
    // it is, never sent again. Another picture under the name does not
    // count: this one is stored beside it under the name the drive gives,
    // and its copy under that name too. A
    // folder that cannot be read fails the upload (a second copy may be made
    // otherwise). The copy is made afresh: beside an original found there,
    // its name alone tells. An empty picture or copy is never sent. A copy
    // that cannot be written fails the upload before anything is sent, its
    // reason (for the user) in the report.
    QCoro::Task<std::shared_ptr<BaiduImageFile>> uploadOrderImage(BaiduImageDirType type, QString localFile,
        QString orderDirName, std::optional<QString> fileName = std::nullopt, Progress onUploadProgress = {},
        bool lookFirst = false, PairReport* report = nullptr);
    // True when `candidate` is `name` or the name the drive gives a file of
    // that name stored beside another ("IMG_1(1).jpg" for "IMG_1.jpg").
    static bool isNameOrItsRenaming(const QString& candidate, const QString& name);
    // The drive's three steps: pre-create with the part digests, the parts (at
    // most five in flight, batch after batch) and create. The new entry, or
    // nothing with the reason in `error`. When the answer to create is lost,
    // the file is looked for in its folder (its content under its name or
    // the drive's renaming of it) before the upload counts as failed.
    // `digests`: the file's, when the caller has read them already.
    QCoro::Task<std::optional<DriveFileEntry>> uploadFile(QString localPath, Progress progress, QString remotePath,
        QString* error = nullptr, std::optional<UploadDigests> digests = std::nullopt);
    // The file at `remotePath` (with or without the leading "/") when it is
    // there with this size; nothing when it is not or the folder cannot be read.
    QCoro::Task<std::optional<DriveFileEntry>> findUploaded(QString remotePath, qint64 size);
    // Brings a drive file to `destination` (from the picture cache when it
    // holds it); nothing is put there unless the whole file arrived. A file
    // already there is replaced only as `existing` allows (the file a save
    // dialog asked about); otherwise the download takes a free name beside
    // it. A download stopped by its cancellation puts nothing in place.
    // `savedAs` gets where the file went; `error` the reason of a failure.
    QCoro::Task<bool> downloadBaiduDiskFileToLocal(DriveFileEntry entry, bool needWatermark, Progress progress,
        QString destination, qint64 sellerId,
        DestinationFile::Existing existing = DestinationFile::Existing::keepBoth(), QString* savedAs = nullptr,
        QString* error = nullptr);

    // The compressed copy of a picture for uploadOrderImage; until the
    // compression service is wired in, the picture itself. A copy that could
    // not be written says why in its second argument.
    static inline std::function<QCoro::Task<QString>(QString, QString*)> compressImage;
    // Puts the seller's watermark on a picture's bytes (nothing: it failed,
    // and the third argument says why); until the watermark service is wired
    // in, pictures go without one.
    static inline std::function<QCoro::Task<std::optional<QByteArray>>(QByteArray, qint64, QString*)> addWatermark;

    static inline const QString UploadPath = QStringLiteral("/rest/2.0/pcs/superfile2");

    // AppFolder + relPath without one leading "/".
    static QString fullPath(const QString& relPath);
    // Order id, "_", buyer's name.
    static QString orderDirName(qint64 orderId, const QString& buyerName);
    static bool isAcceptableOrderDirName(const QString& name);
    // The absolute path of a picture folder of an order.
    static QString imageFolder(const QString& orderDirName, bool compressed, BaiduImageDirType type);

    static QString apiBaseUrl();
    static QString uploadBaseUrl();

    static inline const QString NasPath = QStringLiteral("/rest/2.0/xpan/nas");
    static inline const QString FilePath = QStringLiteral("/rest/2.0/xpan/file");
    static inline const QString MultimediaPath = QStringLiteral("/rest/2.0/xpan/multimedia");

private:
    std::shared_ptr<DriveFolderListings> m_listings;
    QCoro::Task<bool> moveAll(QList<DriveMoveItem> items);
    // What each move's destination holds: the moved file where it is there
    // already (else nothing), and the names other files hold, by folder.
    struct Destinations {
        QList<std::optional<DriveFileEntry>> arrived;
        QHash<QString, QSet<QString>> taken;
    };
    // Nothing (with the reason in `error`) when a destination cannot be read.
    QCoro::Task<std::optional<Destinations>> readDestinations(QList<KnownMove> moves, QString* error);
    // True when `entry` is the file that `move` moves.
    static bool isMovedFile(const DriveFileEntry& entry, const KnownMove& move);
    // `wanted` when it is not taken, else the first "stem(N).ext" that is not.
    static QString freeName(const QString& wanted, const std::function<bool(const QString&)>& taken);
    // The name each move's file takes in its destination.
    static QList<QString> landingNames(const QList<KnownMove>& moves, Destinations destinations);
    struct PartOutcome {
        bool ok = false;
        QString md5;
        QString error;
    };
    QCoro::Task<PartOutcome> uploadPart(QString localPath, QString remotePath, QString uploadId, qint64 index,
        qint64 offset, qint64 length, std::function<void(qint64)> done);
    // With `missingIsEmpty`, a folder the drive does not have (errno -9)
    // reads as an empty one.
    QCoro::Task<std::optional<QList<DriveFileEntry>>> listFolder(
        QString absolutePath, QString* error, bool missingIsEmpty = false);
    static QCoro::Task<std::optional<QList<DriveFileEntry>>> listFolderWith(
        kolvane::drive::DriveRestClient client, QString absolutePath, QString* error, bool missingIsEmpty = false);
    static constexpr qint64 NoSuchFileErrno = -9;
    static QCoro::Task<std::optional<DriveFileEntry>> findWith(
        kolvane::drive::DriveRestClient client, QString remotePath, std::optional<qint64> size);
    // The newest file of the folder listing `entries` holding this content
    // under `name` or the drive's renaming of it (with `anyName`, under any
    // name, `name` first).
    static std::optional<DriveFileEntry> sameContent(const QList<DriveFileEntry>& entries, const QString& name,
        qint64 size, const QString& md5, bool anyName = false);
    QCoro::Task<bool> createAbsolute(QString absolutePath, QString* error);
    QCoro::Task<bool> ensureFolder(QString parent, QString name, QString* error);
    // The picture folders of one copy folder, made one after another; ends
    // at the first failure, quietly.
    static QCoro::Task<> _checkOrderFolderIntegrity(QString accessToken, QString copyFolder, QString orderDirName);
};
