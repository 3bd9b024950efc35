/*
 * Replaces a refined picture by a new version and keeps the old one in a history folder on the
 * drive. A new version comes either from the picture editor (a request for another refinement) or
 * from a picked file (a re-upload); both are uploaded first and then share completeReplacement(),
 * which moves the old version away and updates the state's three lists. If only the move fails,
 * both versions stay listed, and a later request finds the pair by name and does just the move.
 * The methods are coroutines: after a wait they test a QPointer to this object before using the
 * state.
 */
#include "pages/orderPages/manageImage/RefinedPictureHistory.h"

#include "pages/orderPages/manageImage/ManageImagePageState.h"
#include "pages/orderPages/manageImage/OrderPictureNotices.h"
#include "pages/orderPages/manageImage/RefinedHistoryDialog.h"
#include "platform/files/PrivateTempFolder.h"
#include "platform/files/SafeFileName.h"
#include "platform/views/ProgressRing.h"
#include "services/core/LoggerManager.h"
#include "services/drive/BaiduDiskManager.h"
#include "services/upload/ImageUploader.h"
#include "widgets/CustomSnackbar.h"
#include "widgets/DialogManager.h"
#include "widgets/imgEditorService/ImgEditorService.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace {
QString lastSegment(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

qsizetype extensionStart(const QString& name)
{
    // A dot at position 0 starts no extension: ".jpg" is all stem, while "a.b.jpg" splits at 3.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? dot : name.size();
}

// "图片同步中..." over the page until the request has finished; only the
// request closes it.
QPointer<QWidget> showSyncing(QWidget* context)
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("syncDialog"));
    content->setProperty("kind", "card");
    content->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->addWidget(new kolvane::views::MyProgressIndicator(true, QString(), content), 0, Qt::AlignHCenter);
    auto* text = new QLabel(RefinedPictureHistory::SyncingText, content);
    text->setTextFormat(Qt::PlainText);
    layout->addWidget(text, 0, Qt::AlignHCenter);
    // Guarded, because the dialog may be deleted with its window while the request still waits.
    const QPointer<QWidget> shown(content);
    DialogManager::open(context, content, DialogManager::Closing::ByContentOnly);
    return shown;
}

// "同步失败" with `text`; with `retry`, a "重试" beside "确定" that runs it.
void showSyncFailed(
    QWidget* context, const QString& text = RefinedPictureHistory::SyncFailedText, std::function<void()> retry = {})
{
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("syncFailedDialog"));
    content->setProperty("kind", "card");
    content->setAttribute(Qt::WA_StyledBackground);
    content->setMinimumWidth(260);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 20, 24, 20);
    auto* title = new QLabel(RefinedPictureHistory::SyncFailedTitle, content);
    title->setProperty("kind", "title");
    auto* message = new QLabel(text, content);
    message->setTextFormat(Qt::PlainText);
    auto* ok = new QPushButton(QStringLiteral("确定"), content);
    ok->setObjectName(QStringLiteral("syncFailedOk"));
    ok->setProperty("kind", "primary");
    ok->setCursor(Qt::PointingHandCursor);
    QObject::connect(ok, &QPushButton::clicked, content, [content] { DialogManager::finish(content, 1); });
    layout->addWidget(title);
    layout->addWidget(message);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    if (retry) {
        auto* again = new QPushButton(QStringLiteral("重试"), content);
        again->setObjectName(QStringLiteral("syncFailedRetry"));
        again->setCursor(Qt::PointingHandCursor);
        // Closes this dialog before the new attempt, which may open one of its own.
        QObject::connect(again, &QPushButton::clicked, content, [content, retry] {
            DialogManager::finish(content, 0);
            retry();
        });
        buttons->addWidget(again);
    }
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    DialogManager::open(context, content, DialogManager::Closing::ByContentOnly);
}

// Compares the shared pointers, not the contents. The new picture takes the old one's position;
// when the old one is not listed, it goes to the front or, without prependWhenMissing, nowhere.
void replaceIn(ManageImagePageState::Pictures& list, const RefinedPictureHistory::Picture& old,
    const RefinedPictureHistory::Picture& fresh, bool prependWhenMissing)
{
    const qsizetype at = list.indexOf(old);
    if (at >= 0)
        list[at] = fresh;
    else if (prependWhenMissing)
        list.prepend(fresh);
}
} // namespace

// Gives one history per page state: the constructor makes the object a direct child of the state,
// which is what the search finds on later calls. The state owns it and deletes it.
RefinedPictureHistory& RefinedPictureHistory::of(ManageImagePageState& state)
{
    if (auto* existing = state.findChild<RefinedPictureHistory*>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new RefinedPictureHistory(state);
}

RefinedPictureHistory::RefinedPictureHistory(ManageImagePageState& state)
    : QObject(&state)
    , m_state(state)
{
}

QString RefinedPictureHistory::stemOf(const QString& drivePath)
{
    const QString name = lastSegment(drivePath);
    return name.left(extensionStart(name));
}

QString RefinedPictureHistory::extensionOf(const QString& drivePath)
{
    const QString name = lastSegment(drivePath);
    return name.mid(extensionStart(name));
}

// All versions of a picture share one folder, because the stem is cut at the first mark of either
// kind. With "_edit" as EditMark, "A_edit_edit.jpg" is cut to "A" before HistorySuffix is added.
QString RefinedPictureHistory::processHistoryFolderName(const QString& drivePath)
{
    QString stem = stemOf(drivePath);
    const qsizetype edit = stem.indexOf(EditMark);
    if (edit >= 0)
        stem.truncate(edit);
    const qsizetype reload = stem.indexOf(ReloadMark);
    if (reload >= 0)
        stem.truncate(reload);
    return stem + HistorySuffix;
}

// Splitting gives one part more than there are marks, so a name without marks counts 1 and
// "A_edit.jpg" counts 2.
int RefinedPictureHistory::refineCount(const QString& drivePath)
{
    return int(stemOf(drivePath).split(EditMark).size());
}

// Fills historyList with the versions in the picture's history folder, creating that folder when
// it is missing. On failure the list is emptied, so the versions of a picture looked up before do
// not remain. False also means that this object went away during a wait.
QCoro::Task<bool> RefinedPictureHistory::getRefinedHistory(QString compressedPath)
{
    const QPointer<RefinedPictureHistory> self(this);
    const std::shared_ptr<BaiduDiskManager> drive = m_state.baiduDiskClient;
    const QString dirName = m_state.orderDirName();
    if (!drive || dirName.isEmpty()) {
        historyList.clear();
        emit historyChanged();
        showErrorToast(m_state.context(), NoHistoryFolderText);
        co_return false;
    }
    const QString refined = dirName + QStringLiteral("/压缩/已精修");
    const QString folder = processHistoryFolderName(compressedPath);
    const QList<DriveFileEntry> entries = co_await drive->getFileList(refined);
    bool found = false;
    for (const DriveFileEntry& entry : entries) {
        if (entry.isFolder() && entry.serverFilename == folder) {
            found = true;
            break;
        }
    }
    if (!found)
        found = co_await drive->createFolder(refined + QLatin1Char('/') + folder);
    if (!self)
        co_return false;
    if (!found) {
        historyList.clear();
        emit historyChanged();
        showErrorToast(m_state.context(), NoHistoryFolderText);
        co_return false;
    }
    const QList<DriveFileEntry> versions
        = co_await drive->getImgList(HistoryCount, refined + QLatin1Char('/') + folder);
    if (!self)
        co_return false;
    historyList = versions;
    emit historyChanged();
    co_return true;
}

DriveFileEntry RefinedPictureHistory::compareTarget(const BaiduImageFile& current) const
{
    const qint64 index = compareIndex.value();
    if (index >= 0 && index < historyList.size())
        return historyList.at(index);
    return current.file;
}

// Shows historyList as it stands, so getRefinedHistory() has to finish for this picture first. The
// dialog copies the list when it opens.
void RefinedPictureHistory::showRefinedPicHistory(QWidget* context, Picture picture, qint64 limit)
{
    if (!picture)
        return;
    auto* dialog = new RefinedHistoryDialog(*this, picture, m_state.baiduDiskClient, limit);
    dialog->openOver(context);
}

// Asks for another refinement: fetches a local copy of the picture, opens the editor on it and
// returns; the rest runs in handleEditedImage() once the editor reports a saved file. A picture
// without an original is refused before anything is fetched.
QCoro::Task<> RefinedPictureHistory::editAndUpdateRefinedImg(QWidget* context, Picture picture, int position)
{
    Q_UNUSED(position);
    const QPointer<RefinedPictureHistory> self(this);
    const QPointer<QWidget> page(context);
    if (!picture)
        co_return;
    if (!picture->oriFile) {
        showErrorToast(page.data(), NoOriginalText);
        co_return;
    }
    const std::shared_ptr<BaiduDiskManager> drive = m_state.baiduDiskClient;
    // The picture itself names the request, whatever stands at its position now.
    const QString name = picture->file.fileName();
    // An earlier request stored its picture but could not move this one away:
    // only that move is left.
    if (const Picture stored = unfinishedVersionOf(picture, EditMark)) {
        const QPointer<QWidget> syncing = showSyncing(page.data());
        auto finishing = completeReplacement(page.data(), picture, stored, Replacement::ReRefine, name, syncing);
        const bool finished = co_await finishing;
        if (self)
            emit requestFinished(finished);
        co_return;
    }
    std::optional<QString> local;
    if (drive)
        local = co_await drive->getBaiduDiskFile(picture->file);
    if (!self)
        co_return;
    // Written in a private folder of its own, under a name that stays a plain
    // file name and keeps the "_edit" the drive name needs.
    const QString folder = PrivateTempFolder::makeUnique();
    // "A.jpg" is saved as "A_edit.jpg". unfinishedVersionOf() looks for just this name, so both
    // have to build it alike.
    const QString saveName
        = SafeFileName::check(stemOf(picture->file.path) + EditMark + extensionOf(picture->file.path));
    if (!local || folder.isEmpty() || saveName.isEmpty()) {
        showErrorToast(page.data(), NoLocalCopyText);
        co_return;
    }
    const QString savePath = folder + QLatin1Char('/') + saveName;
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
    const ImgEditorService::SavedHandler onSaved = [self, page, picture, name](QString file) {
        // The page has gone: nothing is stored and nobody is told.
        if (!self || !page)
            return;
        // The task is not awaited: it starts at once and goes on by itself, so it guards its own
        // pointers.
        self->handleEditedImage(page.data(), file, picture, name);
    };
    // Static, because this coroutine returns while the user may still be editing.
    static ImgEditorService editor;
    editor.editImageFromUrl(page.data(), *local, savePath, onSaved);
}

// Uploads the edited file and, once the drive has it, has the old version moved away. This order
// keeps the old version in place when the upload fails. requestFinished follows on each path where
// this object still exists.
QCoro::Task<> RefinedPictureHistory::handleEditedImage(QWidget* context, QString file, Picture picture, QString name)
{
    const QPointer<RefinedPictureHistory> self(this);
    const QPointer<QWidget> page(context);
    // Taken before the first wait, because the move below needs both even when this object, and
    // with it the state, has gone.
    const std::shared_ptr<BaiduDiskManager> drive = m_state.baiduDiskClient;
    const QString dirName = m_state.orderDirName();
    const QPointer<QWidget> syncing = showSyncing(page.data());
    std::shared_ptr<BaiduImageFile> fresh;
    if (drive && picture && !dirName.isEmpty()) {
        const std::optional<QString> ownName;
        fresh = co_await drive->uploadOrderImage(BaiduImageDirType::refined, file, dirName, ownName);
    }
    // The edited picture was written for this upload alone.
    PrivateTempFolder::removeFolderOf(file);
    if (!fresh) {
        if (syncing)
            DialogManager::dismiss(syncing.data());
        if (page)
            showSyncFailed(page.data());
        if (self)
            emit requestFinished(false);
        co_return;
    }
    // The new version is stored: the old one may leave the refined folders,
    // also when the page has gone meanwhile.
    if (!self) {
        co_await moveToHistory(drive, dirName, picture);
        if (syncing)
            DialogManager::dismiss(syncing.data());
        co_return;
    }
    auto finishing = completeReplacement(page.data(), picture, fresh, Replacement::ReRefine, name, syncing);
    const bool finished = co_await finishing;
    if (self)
        emit requestFinished(finished);
}

// Finds a version that an earlier request uploaded but whose predecessor is still in place. For
// "/r/A.jpg" and the mark "_edit" it looks for "/r/A_edit.jpg" among the refined pictures of the
// drive. An empty result means a normal request has to run.
RefinedPictureHistory::Picture RefinedPictureHistory::unfinishedVersionOf(const Picture& old, const QString& mark) const
{
    if (!old)
        return {};
    const QString& path = old->file.path;
    const QString later = path.left(path.lastIndexOf(QLatin1Char('/')) + 1) + stemOf(path) + mark + extensionOf(path);
    const ManageImagePageState::Pictures& onDrive = m_state.refinedDriveList;
    // A picture no longer listed itself has nothing left to be moved.
    if (!onDrive.contains(old))
        return {};
    for (const Picture& p : onDrive) {
        if (p && p != old && p->file.path == later)
            return p;
    }
    return {};
}

// Second half of both kinds of request, run when the new version is already stored. The result
// tells whether the old version was moved. Each way out dismisses the syncing dialog if one was
// given.
QCoro::Task<bool> RefinedPictureHistory::completeReplacement(
    QWidget* context, Picture old, Picture fresh, Replacement kind, QString name, QPointer<QWidget> syncing)
{
    const QPointer<RefinedPictureHistory> self(this);
    const QPointer<QWidget> page(context);
    const std::shared_ptr<BaiduDiskManager> drive = m_state.baiduDiskClient;
    const QString dirName = m_state.orderDirName();
    const qint64 orderId = m_state.orderId;
    bool moved = false;
    if (drive && !dirName.isEmpty()) {
        auto moving = moveToHistory(drive, dirName, old);
        moved = co_await moving;
    }
    if (!self) {
        if (syncing)
            DialogManager::dismiss(syncing.data());
        co_return moved;
    }
    if (!moved) {
        LoggerManager::error(
            (kind == Replacement::Reupload ? QStringLiteral("重新上传精修图失败: ") : QStringLiteral("申请重修失败: "))
            + QStringLiteral("the old version stayed beside the new one: ") + old->file.path);
        // Both files now stand in the drive folder, so both are listed. This also lets
        // unfinishedVersionOf() find the pair on the next request.
        showBeside(old, fresh);
        if (syncing)
            DialogManager::dismiss(syncing.data());
        if (page) {
            const QPointer<RefinedPictureHistory> history(this);
            // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
            showSyncFailed(page.data(), HistoryMoveFailedText, [history, page, old, fresh, kind, name] {
                if (!history || !page)
                    return;
                const QPointer<QWidget> again
                    = kind == Replacement::ReRefine ? showSyncing(page.data()) : QPointer<QWidget>();
                history->completeReplacement(page.data(), old, fresh, kind, name, again);
            });
        }
        co_return false;
    }
    showInstead(old, fresh);
    if (kind == Replacement::Reupload) {
        if (syncing)
            DialogManager::dismiss(syncing.data());
        // Neither the refresh nor the notice is awaited here, so the success message appears at
        // once.
        m_state.refreshRefinedPage();
        showSuccessToast(page.data(), ReloadedText);
        OrderPictureNotices::send(page.data(), orderId, OrderPictureNotices::RefinedReplaced);
        co_return true;
    }
    // Notice and refresh are both awaited, which keeps the syncing dialog open until they are
    // through. The name is that of the old picture, as the request was made for it.
    co_await OrderPictureNotices::send(page.data(), orderId, OrderPictureNotices::reRefineAsked(name));
    if (self)
        co_await m_state.refreshRefinedPage();
    if (syncing)
        DialogManager::dismiss(syncing.data());
    co_return true;
}

// Works on its own copies and uses no member: callers also run it after this object has gone. The
// compressed file and, where there is one, the original go into folders of the same name under
// their own trees.
QCoro::Task<bool> RefinedPictureHistory::moveToHistory(
    std::shared_ptr<BaiduDiskManager> drive, QString orderDirName, Picture old)
{
    if (!drive || !old)
        co_return false;
    const QString folder = processHistoryFolderName(old->file.path);
    const QString order = BaiduDiskManager::AppFolder + orderDirName;
    QList<BaiduDiskManager::KnownMove> moves;
    BaiduDiskManager::KnownMove compressed;
    compressed.item.path = old->file.path;
    // For order "O" and "A_edit.jpg" the target is AppFolder, then "O/压缩/已精修/A" with
    // HistorySuffix; the file keeps its name there.
    compressed.item.dest = order + QStringLiteral("/压缩/已精修/") + folder;
    compressed.item.newname = old->file.fileName();
    compressed.size = old->file.size;
    compressed.fsId = old->file.fsId;
    compressed.md5 = old->file.md5;
    moves.append(compressed);
    if (old->oriFile) {
        BaiduDiskManager::KnownMove original;
        original.item.path = old->oriFile->path;
        original.item.dest = order + QStringLiteral("/原图/已精修/") + folder;
        original.item.newname = old->oriFile->fileName();
        original.size = old->oriFile->size;
        original.fsId = old->oriFile->fsId;
        original.md5 = old->oriFile->md5;
        original.sameNameAs = 0;
        moves.append(original);
    }
    // One call takes both moves, and without a result the whole move counts as failed.
    auto moving = drive->moveKnownFiles(moves);
    const std::optional<QList<DriveFileEntry>> landed = co_await moving;
    co_return landed.has_value();
}

// Puts the new version in the old one's place in the three lists. Where the old one is not listed,
// only refinedDriveList still takes the new one, at its front; the other two stay as they are.
void RefinedPictureHistory::showInstead(const Picture& old, const Picture& fresh)
{
    for (ManageImagePageState::Pictures* list :
        { &m_state.refinedDriveList, &m_state.refinedList, &m_state.refinedTabList }) {
        // Shown beside it already (its move had failed): the old one goes.
        if (list->contains(fresh))
            list->removeAll(old);
        else
            replaceIn(*list, old, fresh, list == &m_state.refinedDriveList);
    }
    // Sent after all three lists are changed, so a listener never sees some with the old picture
    // and some with the new.
    emit m_state.pictureReplaced(old, fresh);
    emit m_state.changed();
}

// [X, old, Y] becomes [X, fresh, old, Y]. A list that has the new one already is left alone, so
// repeated failures of the move add no duplicate.
void RefinedPictureHistory::showBeside(const Picture& old, const Picture& fresh)
{
    for (ManageImagePageState::Pictures* list :
        { &m_state.refinedDriveList, &m_state.refinedList, &m_state.refinedTabList }) {
        if (list->contains(fresh))
            continue;
        const qsizetype at = list->indexOf(old);
        if (at >= 0)
            list->insert(at, fresh);
        else if (list == &m_state.refinedDriveList)
            list->prepend(fresh);
    }
    emit m_state.changed();
}

// Replaces a picture by a file the user picks. False covers a cancelled choice as well as a failed
// upload or move.
QCoro::Task<bool> RefinedPictureHistory::reloadRefinedImg(QWidget* context, Picture picture)
{
    const QPointer<RefinedPictureHistory> self(this);
    const QPointer<QWidget> page(context);
    // An earlier re-upload stored its file but could not move this version
    // away: only that move is left, nothing is picked or sent again.
    if (const Picture stored = unfinishedVersionOf(picture, ReloadMark)) {
        auto finishing = completeReplacement(
            page.data(), picture, stored, Replacement::Reupload, picture->file.fileName(), QPointer<QWidget>());
        co_return co_await finishing;
    }
    const QStringList picked = co_await ImageUploader::pickImage();
    if (!self || picked.isEmpty() || !picture)
        co_return false;
    // Named: a temporary made inside a co_await expression is destroyed twice (g++ 12).
    const QStringList first { picked.first() };
    // Only an empty result matters; the upload below takes the picked path itself.
    const QStringList pictures = co_await ImageUploader::readablePictures(page.data(), first);
    if (!self || pictures.isEmpty())
        co_return false;
    // No "已添加至上传列表": this upload goes to the drive itself, not through
    // the transfer list, whose "点击查看" would show nothing of it.
    const auto fail = [](QString why) { LoggerManager::error(QStringLiteral("重新上传精修图失败: ") + why); };
    if (!picture->oriFile) {
        fail(QStringLiteral("no original"));
        showErrorToast(page.data(), NoOriginalText);
        co_return false;
    }
    const std::shared_ptr<BaiduDiskManager> drive = m_state.baiduDiskClient;
    const QString dirName = m_state.orderDirName();
    if (!drive || dirName.isEmpty()) {
        fail(QStringLiteral("the order is not open"));
        DialogManager::showSimpleAlert(page.data(), ReloadFailedText);
        co_return false;
    }
    // Only the first picked file counts; the new version keeps the picture's name.
    const std::optional<QString> newName = stemOf(picture->file.path) + ReloadMark + extensionOf(picture->file.path);
    // The mark is added at each re-upload, so a second one carries it twice; the history folder
    // stays the same because its name is cut at the first mark.
    const std::shared_ptr<BaiduImageFile> fresh
        = co_await drive->uploadOrderImage(BaiduImageDirType::refined, picked.first(), dirName, newName);
    if (!fresh) {
        fail(QStringLiteral("the upload failed"));
        DialogManager::showSimpleAlert(page.data(), ReloadFailedText);
        co_return false;
    }
    if (!self) {
        co_await moveToHistory(drive, dirName, picture);
        co_return true;
    }
    auto finishing = completeReplacement(
        page.data(), picture, fresh, Replacement::Reupload, picture->file.fileName(), QPointer<QWidget>());
    co_return co_await finishing;
}
