#pragma once

#include "app_export.h"
#include "models/transfer/BGUploadDataModel.h"
#include "models/transfer/TransfersModel.h"
#include "models/upload/UploadUrlsModel.h"
#include "platform/network/TransferCancellation.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QWidget;
struct PickedFile;

// Choosing pictures on disk, making their compressed copies and uploading a
// picture with its copy to the object store. No state: every operation stands
// alone. Pixel work runs on a worker; nothing here blocks the window.
class APP_EXPORT ImageUploader {
public:
    using Progress = std::function<void(qint64 sent, qint64 total)>;

    static inline const QString UploadFailedText = QStringLiteral("网络连接不畅，图片上传失败，请稍后重试");

    // The file dialog of the file-dialogs plug-in, several files, the
    // allowed picture extensions. The chosen paths in the dialog's order;
    // empty when cancelled or when the dialog could not be opened.
    static QCoro::Task<QStringList> pickImage();
    // The name filter handed to the dialog.
    static QString pictureFilter();

    // The page's list of picked files: told of each accepted file while the
    // preparation dialog is open, emptied again on "取消".
    struct PickedList {
        std::shared_ptr<QList<BGUploadDataModel>> items = std::make_shared<QList<BGUploadDataModel>>();
        std::function<void()> changed;
    };

    // Picks pictures and prepares one cloud-drive upload task per accepted
    // file for the order (the seller's drive token, the order folder named
    // by order id and buyer). Starts nothing: the caller hands the tasks to
    // the transfer queue. Empty when nothing was picked, on "取消" and on
    // failure.
    // `refusalShown`, when given, is set when the pick was refused as no
    // pictures and the user was told so: the caller has nothing to add.
    static QCoro::Task<QList<TransfersModel>> pickImageWithMemory(PickedList pickedList, QString accessToken,
        QString buyerName, QWidget* context, qint64 orderId, bool isRefinedPic = false, bool* refusalShown = nullptr);
    // The task of one accepted file, as the order pictures page hands it on.
    static TransfersModel driveUploadTask(const QString& name, const QString& path, qint64 size, qint64 orderId,
        const QString& accessToken, const QString& buyerName, bool isRefinedPic);

    // The preparation dialog over `context` while the chosen files are looked
    // at; `accept` gets each accepted file as it comes. True when the user
    // pressed "开始上传" (after the upload toast), false on "取消" or when no
    // window could show the dialog. It cannot be dismissed beside it. When
    // no file was accepted it closes by itself once all were looked at:
    // there is nothing to start. `refused` gets how many files were named
    // like pictures and were none.
    static QCoro::Task<bool> prepareUploads(
        QWidget* context, QList<PickedFile> files, std::function<void(PickedFile)> accept, int* refused = nullptr);

    // What the preparation takes: at most 1 GiB + 1023 bytes (size ÷ 1024 at
    // most 1048576) and one of the extensions "jpg", "jpeg", "png", "webp",
    // "heic" (after the name's last ".", any letter case).
    static bool isAcceptedFile(const QString& fileName, qint64 sizeInBytes);
    static inline const QStringList AcceptedExtensions { QStringLiteral("jpg"), QStringLiteral("jpeg"),
        QStringLiteral("png"), QStringLiteral("webp"), QStringLiteral("heic") };

    // Whether the file's content is a picture: a file named like one whose
    // header no codec reads to a picture size is refused when picked, for it
    // would go up as a picture nobody can see (a picture signature followed
    // by other bytes is no picture). A format the pickers take that this
    // build cannot decode (HEIC, HEIF, AVIF, raw) is taken on its name.
    // Reads the file: call it on a worker (isPicture does).
    static bool isReadablePicture(const QString& path);
    // The same, read on a worker, for files of any size.
    static QCoro::Task<bool> isPicture(QString path);
    // The picked paths that are pictures, in their order; when some are not,
    // the error toast `NotAPictureText` on `context` says so. The files are
    // read on a worker.
    static QCoro::Task<QStringList> readablePictures(QWidget* context, QStringList paths);
    static inline const QString NotAPictureText = QStringLiteral("所选文件不是有效的图片，已忽略");

    // The compressed copy, or the file itself when no copy is made (small
    // enough already, unreadable, not a picture, a format that cannot be
    // written). A copy that is to be made and cannot be written (a full
    // temporary folder) is logged and gives the file itself with the reason
    // in `failure`: the caller fails rather than send the whole picture as
    // its copy.
    static QCoro::Task<QString> compressImage(QString file, QString* failure = nullptr);
    // What a failed copy's upload says: the reason and the picture's name.
    static QString copyFailedText(const QString& reason, const QString& file);

    // The file and then its copy, one after the other; progress runs over
    // both files' bytes together. Nothing when either upload failed; a file
    // that cannot be read shows the error toast on `context` (nothing is
    // shown without one). Once `cancellation` is cancelled nothing more of
    // either is sent.
    static QCoro::Task<std::optional<UploadUrlsModel>> uploadHighDefiAndCompressedImages(QWidget* context, QString file,
        Progress progress = {}, std::shared_ptr<kolvane::network::TransferCancellation> cancellation = {});
};
