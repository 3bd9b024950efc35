#pragma once

#include "app_export.h"
#include "models/baiduDisk/BaiduImageFile.h"
#include "models/baiduDisk/DriveFileEntry.h"
#include "utils/ObservableInt.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class BaiduDiskManager;
class ManageImagePageState;
class QWidget;

// Newer versions of a refined picture. The buyer marks a picture up in the
// picture editor to ask for a re-refine; the seller replaces a picture with a
// new file. Either way the replaced version is kept: both of its copies move
// into the picture's history folder beside the refined folder, named after
// the picture's first name, and the history dialog compares the current
// version with the earlier ones.
//
// A replacement stores the new version first and moves the old one away only
// once the new one is on the drive, so a failure never leaves the refined
// folders without a current version of the picture. When that move fails,
// both versions stay in the refined folders and the page shows both; the
// same entry on the old version (or the failure dialog's "重试") then makes
// only the missing move, never a second upload.
class APP_EXPORT RefinedPictureHistory : public QObject {
    Q_OBJECT
public:
    using Picture = std::shared_ptr<BaiduImageFile>;

    static inline const QString HistorySuffix = QStringLiteral("历史修改");
    static inline const QString EditMark = QStringLiteral("_edit");
    static inline const QString ReloadMark = QStringLiteral("_reload");
    static inline const QString NoHistoryFolderText = QStringLiteral("创建历史修改文件夹失败");
    static inline const QString NoOriginalText = QStringLiteral("原图缺失，请重试");
    static inline const QString NoLocalCopyText = QStringLiteral("图片获取失败，请重试");
    static inline const QString SyncingText = QStringLiteral("图片同步中...");
    static inline const QString SyncFailedTitle = QStringLiteral("同步失败");
    static inline const QString SyncFailedText = QStringLiteral("请检查网络连接");
    static inline const QString ReloadFailedText = QStringLiteral("上传失败，请检查网络连接");
    static inline const QString ReloadedText = QStringLiteral("重新上传成功");
    static inline const QString HistoryMoveFailedText = QStringLiteral("旧版本未能移入历史记录，请重试");
    static constexpr int HistoryCount = 100;

    // The page state's own history, made on first use.
    static RefinedPictureHistory& of(ManageImagePageState& state);

    // The versions in the history folder of the last successful lookup.
    QList<DriveFileEntry> historyList;
    // The compare target: -1 the current version, else a position in
    // historyList. Kept from one dialog to the next.
    ObservableInt compareIndex { 0 };

    // The history folder of a picture, from any of its versions' drive paths:
    // the name's stem cut before its first "_edit", then before its first
    // "_reload", followed by "历史修改".
    static QString processHistoryFolderName(const QString& drivePath);
    // How many re-refines a picture has used, counted as the other party's
    // client counts it: the pieces of its stem split at every "_edit".
    static int refineCount(const QString& drivePath);
    // The stem and the extension (with its dot) of a path's last segment.
    static QString stemOf(const QString& drivePath);
    static QString extensionOf(const QString& drivePath);

    // Fills historyList from the picture's history folder under the
    // compressed refined folder, creating it when missing. False (with a
    // toast) when it can be neither found nor created; historyList is then
    // emptied, so the dialog never shows another picture's versions.
    QCoro::Task<bool> getRefinedHistory(QString compressedPath);
    // The history dialog over the page; returns at once.
    void showRefinedPicHistory(QWidget* context, Picture picture, qint64 limit);
    // What the dialog's second images show: the current version or an
    // earlier one (the current one when the index lies beyond the list).
    DriveFileEntry compareTarget(const BaiduImageFile& current) const;

    // The buyer's request: the picture editor on the compressed copy.
    // Completes once the editor is open or the request failed.
    QCoro::Task<> editAndUpdateRefinedImg(QWidget* context, Picture picture, int position);
    // The editor saved `file`: stores it as the new version, moves the old
    // one into the history, tells the group.
    QCoro::Task<> handleEditedImage(QWidget* context, QString file, Picture picture, QString name);
    // The seller's replacement with a picked file; true when the new version
    // is on the drive and the old one in the history.
    QCoro::Task<bool> reloadRefinedImg(QWidget* context, Picture picture);
    // The version that a replacement of `old` stored beside it (named after
    // it with `mark`, "_edit" or "_reload") while `old` itself is still in
    // the refined folders: a replacement whose move did not happen.
    Picture unfinishedVersionOf(const Picture& old, const QString& mark) const;

signals:
    void historyChanged();
    // A re-refine request ended (true: the new version is stored and the
    // old one in the history).
    void requestFinished(bool stored);

private:
    enum class Replacement { ReRefine, Reupload };
    explicit RefinedPictureHistory(ManageImagePageState& state);
    // Moves both copies of `old` into their history folders (one request,
    // the compressed copy first), under its name or, beside another version
    // of that name, one name free in both; true when the drive's folders
    // show both there.
    static QCoro::Task<bool> moveToHistory(std::shared_ptr<BaiduDiskManager> drive, QString orderDirName, Picture old);
    // The stored `fresh` replaces `old`: the old version moves into the
    // history, the page shows the new one in its place and the group is
    // told. A move that fails leaves both shown and says so, with a retry.
    // `syncing` (a re-refine's dialog) is closed before anything else shows.
    QCoro::Task<bool> completeReplacement(
        QWidget* context, Picture old, Picture fresh, Replacement kind, QString name, QPointer<QWidget> syncing);
    // `fresh` takes the place of `old` in the page's refined lists.
    void showInstead(const Picture& old, const Picture& fresh);
    // `fresh` stands before `old`, both shown, as the drive holds both.
    void showBeside(const Picture& old, const Picture& fresh);

    ManageImagePageState& m_state;
};
