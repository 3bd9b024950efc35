#pragma once

#include "app_export.h"
#include "models/baiduDisk/BaiduImageFile.h"
#include "models/transfer/BaiduAndKolvaneUploadModel.h"
#include "models/transfer/TransfersModel.h"
#include "platform/files/DestinationFile.h"

#include <QCoroTask>
#include <QList>
#include <QObject>

#include <memory>
#include <optional>

class ManageImagePageState;
class QWidget;

// Saving an order's pictures to a folder of the computer: the sample (the
// compressed copy, with the seller's watermark) or the high-definition
// picture (the original). The page gathers pictures in a download queue,
// which becomes one drive download task per picture and destination of the
// run's transfer queue; the queue is emptied as soon as its tasks exist. A
// picture asked for again where it is already on its way is not fetched
// twice (the user is told); to another folder or name it is a download of its
// own. A failed task is tried again from the transfer list, not from the page.
class APP_EXPORT OrderPictureDownloads : public QObject {
    Q_OBJECT
public:
    using Picture = std::shared_ptr<BaiduImageFile>;

    static inline const QString DialogTitle = QStringLiteral("请选择保存文件目录");
    static inline const QString NothingSelectedText = QStringLiteral("请先选择要下载的图片");
    static inline const QString AllDoneText = QStringLiteral("下载完成");
    static inline const QString FailedText = QStringLiteral("下载失败，请重试！");
    static inline const QString NoOriginalText = QStringLiteral("原图缺失，请重试");
    static inline const QString CopiedText = QStringLiteral("已复制文件名");
    static inline const QString CancelledLine = QStringLiteral("已取消操作");
    // A picture asked for again where it is already on its way.
    static inline const QString AlreadyUnderWayText = QStringLiteral("图片已在下载到该位置");

    // The page state's own downloads, made on first use.
    static OrderPictureDownloads& of(ManageImagePageState& state);

    // Pictures of the original and "已选" tabs, and of the refined tab.
    QList<BaiduAndKolvaneUploadModel> originalDownloadList;
    QList<BaiduAndKolvaneUploadModel> refinedDownloadList;

    // "下载" with its choice ("下载样图": false, "下载高清图": true): the
    // current tab's selected pictures (their marks cleared), the folder
    // dialog, the tasks. A cancelled dialog gives the marks back.
    QCoro::Task<> downloadSelected(bool highDefinition);
    // A menu's "下载样图" / "下载高清图" for one picture: the save dialog
    // suggests its name; the picture is saved under the name the user chose
    // there (the dialog asks before replacing a file). False when the dialog
    // was cancelled. Every other download keeps a file of the same name in
    // the folder and takes a free name beside it.
    QCoro::Task<bool> downloadOne(Picture picture, bool isRefined, bool highDefinition);

    // Turn the queue into tasks and hand them over; the number handed over.
    int downloadOriginalPic(bool highDefinition, const QString& folder);
    int downloadRefinedPic(bool highDefinition, const QString& folder);

    // The task that saves one copy of a picture into `folder`; nothing when
    // that copy is missing or its name cannot be a file name.
    static std::optional<TransfersModel> downloadTask(const BaiduImageFile& picture, bool highDefinition,
        const QString& folder, qint64 orderId, const QString& accessToken, const QString& orderDirName, bool isRefined);

    // "复制文件名": the names of the pictures to be refined, each followed by
    // ",", on the clipboard. The text copied.
    QString copyBoughtFileName();

    // The platform's dialogs; nothing when cancelled.
    static QCoro::Task<std::optional<QString>> pickFolder();
    static QCoro::Task<std::optional<QString>> pickSaveFile(QString suggestedName);

signals:
    void queueChanged();
    // The transfer queue went through one download of this page.
    void downloadsDone(int succeeded, int total);

private:
    explicit OrderPictureDownloads(ManageImagePageState& state);
    // `named` is saved at `namedPath`, the name the user typed in the save
    // dialog, replacing only `confirmed`, the file there when the user confirmed.
    int start(bool refined, bool highDefinition, QString folder, Picture named = {}, QString namedPath = {},
        std::optional<DestinationFile::FileIdentity> confirmed = std::nullopt);

    ManageImagePageState& m_state;
};
