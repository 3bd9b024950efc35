#include "pages/orderPages/manageImage/OrderPictureDownloads.h"

#include "pages/orderPages/manageImage/ManageImagePageState.h"
#include "pages/orderPages/manageImage/OrderPictureNotices.h"
#include "platform/channels/PluginChannel.h"
#include "platform/files/DestinationFile.h"
#include "platform/files/SafeFileName.h"
#include "provider/TransfersProvider.h"
#include "services/core/Clock.h"
#include "services/core/LoggerManager.h"
#include "services/transfer/ConstantDownloadingList.h"
#include "widgets/CustomSnackbar.h"

#include <QClipboard>
#include <QCryptographicHash>
#include <QDebug>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QSet>
#include <QWidget>

using kolvane::channels::ChannelReply;
using kolvane::channels::PluginChannel;

namespace {
// A task is one copy of a picture to one destination: the same copy saved
// to another folder or under another name is a task of its own.
QString taskId(qint64 orderId, qint64 fsId, const QString& destination)
{
    const QByteArray where = QCryptographicHash::hash(destination.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return QString::number(orderId) + QLatin1Char('-') + QString::number(fsId) + QStringLiteral("-false-")
        + QString::fromLatin1(where);
}

// Made outside the coroutines: g++ 12 mishandles braced initialisers in them.
BaiduAndKolvaneUploadModel entryOf(const std::shared_ptr<BaiduImageFile>& picture)
{
    BaiduAndKolvaneUploadModel entry;
    entry.file = picture;
    return entry;
}

// A task of this id is still on its way in the transfer queue.
bool underWay(const QString& id)
{
    for (const TransfersProvider::Task& task : TransfersProvider::instance().tasks()) {
        if (task->id == id && !task->isUpload
            && (task->status == TransfersModel::Waiting || task->status == TransfersModel::Running))
            return true;
    }
    return false;
}

// The system's reason when the file could not be written, after the failure
// itself: a full disk is not mended by trying again. A sample whose seller's
// watermark could not be had says so: trying again later mends it.
QString failedText(const QString& reason)
{
    const QString shown = TransfersProvider::shownReason(reason);
    if (shown.isEmpty())
        return OrderPictureDownloads::FailedText;
    return OrderPictureDownloads::FailedText + QStringLiteral("（") + shown + QStringLiteral("）");
}

QCoro::Task<std::optional<QString>> askDialog(QString method, QVariantList arguments)
{
    const PluginChannel dialog(kolvane::channels::plugin::FileDialog);
    const ChannelReply reply = co_await dialog.call(method, arguments);
    if (!reply.ok) {
        LoggerManager::error(QStringLiteral("选择保存位置失败: ") + reply.error);
        co_return std::nullopt;
    }
    const QString chosen = reply.value.toString();
    if (chosen.isEmpty())
        co_return std::nullopt;
    co_return chosen;
}
} // namespace

OrderPictureDownloads& OrderPictureDownloads::of(ManageImagePageState& state)
{
    if (auto* existing = state.findChild<OrderPictureDownloads*>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    return *new OrderPictureDownloads(state);
}

OrderPictureDownloads::OrderPictureDownloads(ManageImagePageState& state)
    : QObject(&state)
    , m_state(state)
{
}

QCoro::Task<std::optional<QString>> OrderPictureDownloads::pickFolder()
{
    QVariantList arguments;
    arguments << DialogTitle;
    co_return co_await askDialog(QStringLiteral("pickFolder"), arguments);
}

QCoro::Task<std::optional<QString>> OrderPictureDownloads::pickSaveFile(QString suggestedName)
{
    QVariantList arguments;
    arguments << DialogTitle << suggestedName;
    co_return co_await askDialog(QStringLiteral("pickSaveFile"), arguments);
}

std::optional<TransfersModel> OrderPictureDownloads::downloadTask(const BaiduImageFile& picture, bool highDefinition,
    const QString& folder, qint64 orderId, const QString& accessToken, const QString& orderDirName, bool isRefined)
{
    const std::optional<DriveFileEntry> copy = highDefinition ? picture.oriFile : std::optional(picture.file);
    if (!copy)
        return std::nullopt;
    // The drive names the file; it must not lead the save outside the folder.
    const QString name = SafeFileName::check(copy->fileName());
    if (name.isEmpty())
        return std::nullopt;
    TransfersModel task;
    task.isBaiduDisk = true;
    task.orderId = orderId;
    task.title = name;
    task.path = copy->path;
    task.savePath = folder + QLatin1Char('/') + name;
    task.id = taskId(orderId, copy->fsId, task.savePath);
    task.status = TransfersModel::Waiting;
    task.imgSize = 1;
    task.imgWidth = 1;
    task.imgHeight = 1;
    task.imgSent = 0;
    task.isUpload = false;
    task.modifyTime = Clock::currentMSecsSinceEpoch() / 1000;
    task.compressedImgUrl = copy->path;
    task.needWatermark = !highDefinition;
    BaiduTransferTask drive;
    drive.file = copy;
    drive.accessToken = accessToken;
    drive.orderDirName = orderDirName;
    drive.isRefinedPic = isRefined;
    drive.fsId = copy->fsId;
    task.baiduTask = drive;
    return task;
}

int OrderPictureDownloads::downloadOriginalPic(bool highDefinition, const QString& folder)
{
    return start(false, highDefinition, folder);
}

int OrderPictureDownloads::downloadRefinedPic(bool highDefinition, const QString& folder)
{
    return start(true, highDefinition, folder);
}

int OrderPictureDownloads::start(bool refined, bool highDefinition, QString folder, Picture named, QString namedPath,
    std::optional<DestinationFile::FileIdentity> confirmed)
{
    QList<BaiduAndKolvaneUploadModel>& queue = refined ? refinedDownloadList : originalDownloadList;
    const qint64 orderId = m_state.orderId;
    const QString dirName = m_state.orderDirName();
    QList<TransfersProvider::Task> tasks;
    QSet<QString> ids;
    bool missingOriginal = false;
    bool alreadyUnderWay = false;
    for (const BaiduAndKolvaneUploadModel& entry : std::as_const(queue)) {
        if (!entry.file)
            continue;
        if (highDefinition && !entry.file->oriFile) {
            missingOriginal = true;
            continue;
        }
        std::optional<TransfersModel> task
            = downloadTask(*entry.file, highDefinition, folder, orderId, m_state.baiduAccessToken, dirName, refined);
        if (!task)
            continue;
        if (named && entry.file == named && !namedPath.isEmpty()) {
            // The name typed in the save dialog, which asked before replacing
            // the file there then, and only that one.
            task->savePath = namedPath;
            task->title = QFileInfo(namedPath).fileName();
            task->existing = DestinationFile::Existing::replaceOnly(confirmed);
            task->id = taskId(orderId, task->baiduTask->fsId.value_or(0), namedPath);
        }
        // One task per picture and destination: not twice in one call, nor
        // again while one is on its way there.
        if (ids.contains(task->id))
            continue;
        if (underWay(task->id)) {
            alreadyUnderWay = true;
            continue;
        }
        // The picture's last download there, finished or failed, is replaced
        // by this one: the transfer list keeps one row per picture, kind and
        // destination.
        TransfersProvider::instance().removeTasksById(task->id);
        ids.insert(task->id);
        tasks.append(std::make_shared<TransfersModel>(std::move(*task)));
    }
    queue.clear();
    emit queueChanged();
    if (missingOriginal)
        showErrorToast(m_state.context(), NoOriginalText);
    if (alreadyUnderWay)
        showErrorToast(m_state.context(), AlreadyUnderWayText);
    if (tasks.isEmpty())
        return 0;

    const QPointer<ManageImagePageState> state(&m_state);
    const QPointer<OrderPictureDownloads> self(this);
    const QString groupId = OrderPictureNotices::groupId(orderId);
    const int kind = refined ? ConstantDownloadingList::Refined : ConstantDownloadingList::Original;
    const QList<TransfersProvider::Task> handed = tasks;
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
    const TransfersProvider::DownloadEachDone onEachDone = [groupId, kind](TransfersProvider::Task task) {
        return ConstantDownloadingList::deleteDownloadingList(groupId, kind, task->path);
    };
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
    const TransfersProvider::DownloadAllDone onAllDone = [state, self, handed]() -> QCoro::Task<> {
        int succeeded = 0;
        QString reason;
        int total = 0;
        for (const TransfersProvider::Task& task : handed) {
            // Taken off the list by the user: neither made nor failed.
            if (task->removed)
                continue;
            ++total;
            if (task->status == TransfersModel::Done)
                ++succeeded;
            else if (reason.isEmpty())
                reason = task->failure;
        }
        if (state && total > 0) {
            if (succeeded == total)
                showSuccessToast(state->context(), AllDoneText);
            else
                showErrorToast(state->context(), failedText(reason));
        }
        if (self)
            emit self->downloadsDone(succeeded, total);
        co_return;
    };
    const qint64 sellerId = m_state.orderInfo ? m_state.orderInfo->sellerId : 0;
    // Only for tasks that will be in the list.
    downloadToast(m_state.context());
    TransfersProvider::instance().startDownloadTask(tasks, onAllDone, onEachDone, sellerId);
    return int(tasks.size());
}

QCoro::Task<> OrderPictureDownloads::downloadSelected(bool highDefinition)
{
    const QPointer<OrderPictureDownloads> self(this);
    const bool refined = m_state.currentIndex == 2;
    QList<BaiduAndKolvaneUploadModel>& queue = refined ? refinedDownloadList : originalDownloadList;
    QList<Picture> gathered;
    const auto gather = [&gathered](ManageImagePageState::Pictures list) {
        for (const Picture& picture : list) {
            if (picture && picture->selected.value() == 1 && !gathered.contains(picture))
                gathered.append(picture);
        }
    };
    if (refined) {
        gather(m_state.refinedList);
    } else {
        gather(m_state.recommendedList);
        gather(m_state.unprocessedList);
        gather(m_state.pickedList);
    }
    for (const Picture& picture : std::as_const(gathered)) {
        queue.append(entryOf(picture));
        picture->selected.setValue(0);
    }
    const bool selectedAll = m_state.isSelectAll;
    if (!gathered.isEmpty()) {
        // With the marks gone, the button says "全选" again, as after unticking.
        m_state.isSelectAll = false;
        emit queueChanged();
        emit m_state.changed();
    }
    if (queue.isEmpty()) {
        showErrorToast(m_state.context(), NothingSelectedText);
        co_return;
    }
    const std::optional<QString> folder = co_await pickFolder();
    if (!self)
        co_return;
    QList<BaiduAndKolvaneUploadModel>& after = refined ? refinedDownloadList : originalDownloadList;
    if (!folder) {
        qDebug().noquote() << CancelledLine;
        // Nothing was downloaded: the pictures stay selected and leave the queue.
        for (const Picture& picture : std::as_const(gathered)) {
            // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): not a coroutine: a predicate
            after.removeIf([&picture](const BaiduAndKolvaneUploadModel& e) { return e.file == picture; });
            picture->selected.setValue(1);
        }
        m_state.isSelectAll = selectedAll;
        emit queueChanged();
        emit m_state.changed();
        co_return;
    }
    start(refined, highDefinition, *folder);
}

QCoro::Task<bool> OrderPictureDownloads::downloadOne(Picture picture, bool isRefined, bool highDefinition)
{
    if (!picture)
        co_return false;
    const QPointer<OrderPictureDownloads> self(this);
    const std::optional<QString> path
        = co_await pickSaveFile(SafeFileName::withoutFormatCharacters(picture->file.fileName()));
    if (!self || !path)
        co_return false;
    // What the dialog asked about, if anything: the file at the name as the user confirmed.
    const std::optional<DestinationFile::FileIdentity> confirmed = DestinationFile::identify(*path);
    (isRefined ? refinedDownloadList : originalDownloadList).append(entryOf(picture));
    emit queueChanged();
    start(isRefined, highDefinition, QFileInfo(*path).absolutePath(), picture, *path, confirmed);
    co_return true;
}

QString OrderPictureDownloads::copyBoughtFileName()
{
    QString text;
    for (const Picture& picture : std::as_const(m_state.boughtList)) {
        if (picture)
            text += picture->file.fileName() + QLatin1Char(',');
    }
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    showSuccessToast(m_state.context(), CopiedText);
    return text;
}
