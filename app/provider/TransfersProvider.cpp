#include "provider/TransfersProvider.h"

#include "services/cloudSpace/GetMyCloudUsage.h"
#include "services/core/Clock.h"
#include "services/core/GlobalData.h"
#include "services/core/LoggerManager.h"
#include "services/core/ServiceNotifier.h"
#include "services/download/AddImageWaterMark.h"
#include "services/download/DownloadServe.h"
#include "services/download/DownloadWithWatermarkServe.h"
#include "services/drive/BaiduDiskManager.h"
#include "services/order/GetOrderInfoServe.h"
#include "services/order/OrderImageRecordServe.h"
#include "services/order/OrderPicManage.h"
#include "services/transfer/ConstantTransferList.h"
#include "services/transfer/RecordedOriginals.h"
#include "services/upload/ImageUploader.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QDeadlineTimer>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace {
bool sameTask(const TransfersModel& a, const TransfersModel& b)
{
    return a.orderId == b.orderId && a.path == b.path && a.isUpload == b.isUpload && a.id == b.id;
}

bool isComplete(const TransfersModel& task)
{
    return task.status == TransfersModel::Done || task.imgSent >= task.imgSize;
}

bool usesDrive(const TransfersModel& task) { return task.isBaiduDisk && task.baiduTask.has_value(); }

// A drive transfer reports a fraction; the list shows it out of 100. The
// last step (the drive's create, the copy to the destination) may still
// fail after the bytes have all gone: full is shown only once it succeeded.
void driveProgress(TransfersModel& task, double fraction)
{
    task.imgSent = std::clamp<qint64>(static_cast<qint64>(std::floor(fraction * 100)), 0, 99);
    task.imgSize = 100;
    task.status = TransfersModel::Running;
}

void byteProgress(TransfersModel& task, qint64 sent, qint64 total)
{
    task.imgSent = sent;
    task.imgSize = total;
    task.status = TransfersModel::Running;
}

void markDone(TransfersModel& task)
{
    task.status = TransfersModel::Done;
    task.imgSent = std::max(task.imgSent, task.imgSize);
}

// A task an earlier run left behind holds what it needs to run once more
// where its work is the transfer, and the record of an original with its
// order: a picture to its order folder, a plain download without a
// watermark, a drive download that names its drive file (the order's drive
// access and seller are read again). An object-store upload is recorded by
// the page that started it; one whose file arrived and whose record was not
// made keeps the addresses its file got, and its record is all that is left.
bool runsWithoutItsRun(const TransfersModel& task)
{
    if (task.status != TransfersModel::Paused && task.status != TransfersModel::Failed)
        return false;
    if (task.isUpload && !usesDrive(task)) {
        return task.unrecorded.value_or(false) && task.storedUrls && !task.storedUrls->originalImageUrl.isEmpty()
            && !task.path.isEmpty();
    }
    if (task.isUpload) {
        // It goes with its order's drive access read again, whatever token
        // was stored with it (none after a sign-out, maybe a dead one after a quit).
        return usesDrive(task) && task.baiduTask->orderDirName.has_value() && !task.path.isEmpty();
    }
    if (task.path.isEmpty() || task.savePath.isEmpty())
        return false;
    if (task.isBaiduDisk)
        return task.baiduTask && task.baiduTask->fsId && task.orderId > 0;
    return !task.needWatermark;
}

bool isOriginal(const TransfersModel& task)
{
    return task.isUpload && usesDrive(task) && !task.baiduTask->isRefinedPic.value_or(false);
}

// What follows an earlier run's original on the drive: its record with the
// order, which its page would have made, unless this client made it already.
// A record not made leaves the task failed.
QCoro::Task<> recordOriginal(TransfersProvider::UploadResult result)
{
    if (!result.task)
        co_return;
    const TransfersProvider::Task task = result.task;
    auto recording = TransfersProvider::instance().recordOriginalOnce(std::move(result));
    const bool recorded = co_await recording;
    if (!recorded)
        task->status = TransfersModel::Failed;
}

// Constant-initialised: the pictures page sets it while the library loads.
TransfersProvider::ArrivalNotice arrivalNotice = nullptr;

QString describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
} // namespace

TransfersProvider& TransfersProvider::instance()
{
    static TransfersProvider provider;
    return provider;
}

TransfersProvider::TransfersProvider()
{
    qRegisterMetaType<Task>();
    m_saveTimer.setSingleShot(true);
    connect(&m_saveTimer, &QTimer::timeout, this, [this] { writeNow(); });
    m_sinceWrite.start();
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { endRun(); });
}

TransferTaskController* TransfersProvider::getTaskController(const QString& id)
{
    const auto it = m_controllers.constFind(id);
    return it == m_controllers.constEnd() ? nullptr : &(*it)->controller;
}

QList<TransfersProvider::Task> TransfersProvider::share(const QList<TransfersModel>& tasks)
{
    QList<Task> shared;
    shared.reserve(tasks.size());
    for (const TransfersModel& task : tasks)
        shared.append(std::make_shared<TransfersModel>(task));
    return shared;
}

void TransfersProvider::setFileList(QList<TransfersModel> list)
{
    QList<Task> tasks;
    tasks.reserve(list.size());
    for (TransfersModel& task : list) {
        // Its run ended with the client: shown as running or waiting it would
        // stay so for ever, with nothing to run it or take it off the list.
        if (task.status == TransfersModel::Waiting || task.status == TransfersModel::Running)
            task.status = TransfersModel::Failed;
        tasks.append(std::make_shared<TransfersModel>(std::move(task)));
    }
    m_tasks = std::move(tasks);
    m_controllers.clear();
    m_batchOf.clear();
    save(true);
    Q_EMIT listReset();
    Q_EMIT changed();
}

void TransfersProvider::appendTasks(const QList<Task>& tasks)
{
    const quint64 batch = ++m_batches;
    for (const Task& task : tasks) {
        if (!task || task->removed)
            continue;
        m_batchOf.insert(task.get(), batch);
        m_tasks.append(task);
        Q_EMIT taskAdded(task);
    }
    save(true);
    Q_EMIT changed();
}

QCoro::Task<> TransfersProvider::startUploadTask(
    QList<Task> tasks, QWidget* context, UploadAllDone onAllDone, UploadEachDone onEachDone)
{
    tasks.removeAll(nullptr);
    const QPointer<QWidget> page(context);
    const quint64 generation = m_generation;
    appendTasks(tasks);
    // Each folder is listed once for the run, not once per picture.
    if (m_uploadRuns++ == 0)
        m_listings = std::make_shared<DriveFolderListings>();
    for (qsizetype i = tasks.size() - 1; i >= 0 && generation == m_generation; --i) {
        const Task task = tasks.at(i);
        // Taken off the list while it waited: never carried out.
        if (task->removed || task->status == TransfersModel::Running || task->status == TransfersModel::Done
            || task->status == TransfersModel::Paused)
            continue;
        auto registered = std::make_shared<Registered>();
        // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
        registered->rerun = [this, page, onEachDone](Task again) { return runUpload(again, page, onEachDone); };
        m_controllers.insert(task->id, registered);
        co_await runUpload(task, page, onEachDone);
    }
    if (generation == m_generation && --m_uploadRuns == 0)
        m_listings.reset();
    // The account that handed the tasks in has left: nothing more is said of them.
    if (!tasks.isEmpty() && onAllDone && generation == m_generation && !m_stopping) {
        try {
            co_await onAllDone(tasks.first()->orderId);
        } catch (...) {
            LoggerManager::error(
                QStringLiteral("the end of an upload run failed: %1").arg(describe(std::current_exception())));
        }
    }
}

QCoro::Task<> TransfersProvider::startDownloadTask(
    QList<Task> tasks, DownloadAllDone onAllDone, DownloadEachDone onEachDone, qint64 sellerId)
{
    tasks.removeAll(nullptr);
    const quint64 generation = m_generation;
    appendTasks(tasks);
    for (qsizetype i = tasks.size() - 1; i >= 0 && generation == m_generation; --i) {
        const Task task = tasks.at(i);
        if (task->removed)
            continue;
        auto registered = std::make_shared<Registered>();
        registered->rerun
            // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
            = [this, onEachDone, sellerId](Task again) { return runDownload(again, onEachDone, sellerId); };
        m_controllers.insert(task->id, registered);
        if (task->status == TransfersModel::Running || task->status == TransfersModel::Done
            || task->status == TransfersModel::Paused)
            continue;
        co_await runDownload(task, onEachDone, sellerId);
    }
    if (!tasks.isEmpty() && onAllDone && generation == m_generation && !m_stopping) {
        try {
            co_await onAllDone();
        } catch (...) {
            LoggerManager::error(
                QStringLiteral("the end of a download run failed: %1").arg(describe(std::current_exception())));
        }
    }
}

void TransfersProvider::setStatus(const Task& task, qint64 status)
{
    task->status = status;
    updateData(task);
}

QCoro::Task<> TransfersProvider::runUpload(Task task, QPointer<QWidget> context, UploadEachDone onEachDone)
{
    if (task->removed || m_inFlight.contains(task.get()))
        co_return;
    // The session is ending: nothing new goes out on its account.
    if (m_stopping) {
        setStatus(task, TransfersModel::Failed);
        co_return;
    }
    const quint64 generation = m_generation;
    m_inFlight.insert(task.get());
    stopFor(task);
    setStatus(task, TransfersModel::Running);
    try {
        co_await processUpload(task, context, onEachDone);
    } catch (...) {
        LoggerManager::error(
            QStringLiteral("upload %1 failed: %2").arg(task->title, describe(std::current_exception())));
        if (generation == m_generation)
            setStatus(task, TransfersModel::Failed);
    }
    // Committed until its record, too, has had its answer.
    m_committing.remove(task.get());
    if (generation == m_generation) {
        m_inFlight.remove(task.get());
        m_taskStops.remove(task.get());
    }
}

QCoro::Task<bool> TransfersProvider::processUpload(Task task, QPointer<QWidget> context, UploadEachDone onEachDone)
{
    UploadResult result;
    result.orderId = task->orderId;
    result.task = task;
    const quint64 generation = m_generation;
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
    auto stillOurs = [this, generation] { return generation == m_generation; };
    const qint64 owner = GlobalData::userId;
    const std::shared_ptr<kolvane::network::TransferCancellation> stop = m_taskStops.value(task.get(), m_stop);

    const auto transferred = m_transferred.constFind(task.get());
    if (transferred != m_transferred.cend()) {
        // The picture is there already; only what follows it is tried again.
        result = *transferred;
        m_transferred.erase(transferred);
    } else if (usesDrive(*task)) {
        BaiduDiskManager manager(task->baiduTask->accessToken);
        manager.setCancellation(stop);
        manager.setFolderListings(m_listings);
        const BaiduImageDirType type
            = task->baiduTask->isRefinedPic.value_or(false) ? BaiduImageDirType::refined : BaiduImageDirType::original;
        // Named, not temporaries of the co_await expression (g++ 12 destroys those twice).
        const QString orderDirName = task->baiduTask->orderDirName.value_or(QString());
        // Its create went out in an earlier attempt, maybe in a run killed
        // while it was on its way: the picture found there is the one it sent.
        const bool sentBefore = task->createSent.value_or(false);
        // Filled in by the upload as it goes, read by its progress.
        const auto report = std::make_shared<BaiduDiskManager::PairReport>();
        // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
        const BaiduDiskManager::Progress progress = [this, task, stillOurs, report](double fraction, bool running) {
            if (!stillOurs())
                return;
            bool sending = false;
            // Every part has gone: what is left is the drive's create.
            if (running && fraction >= 1.0) {
                m_committing.insert(task.get());
                sending = !report->foundThere && !task->createSent.value_or(false);
            }
            if (sending) {
                task->createSent = true;
                if (!report->contentMd5.isEmpty())
                    task->contentMd5 = report->contentMd5;
            }
            driveProgress(*task, fraction);
            updateData(task);
            // In the stored list before its answer can come.
            if (sending)
                save(true);
        };
        const std::optional<QString> sameName;
        // Whether tried before in this run, in an earlier one, or picked
        // afresh after a failure, a half already in the order folder under
        // its name and size is not sent again: the drive would keep a second
        // copy under a new name.
        const bool lookFirst = true;
        auto uploading
            = manager.uploadOrderImage(type, task->path, orderDirName, sameName, progress, lookFirst, report.get());
        result.uploadBaiduRes = co_await uploading;
        if (!report->contentMd5.isEmpty())
            task->contentMd5 = report->contentMd5;
        if (result.uploadBaiduRes && (!report->foundThere || sentBefore))
            task->uploadedHere = true;
        if (result.uploadBaiduRes && result.uploadBaiduRes->oriFile) {
            // Beside another picture of its name the drive gave it a new one:
            // the row and the record name the picture as it is stored.
            const QString stored = result.uploadBaiduRes->oriFile->fileName();
            if (!stored.isEmpty() && stored != task->title)
                task->title = stored;
        }
        if (!stillOurs()) {
            // Arrived after the account left: its list says so, not "failed".
            if (result.uploadBaiduRes && owner != 0)
                co_await noteArrivedAfterSession(owner, task);
            co_return false;
        }
        if (!result.uploadBaiduRes) {
            if (!report->copyFailure.isEmpty())
                ServiceNotifier::notify(context.data(), ServiceNotifier::Kind::Error,
                    ImageUploader::copyFailedText(report->copyFailure, task->title));
            setStatus(task, TransfersModel::Failed);
            co_return false;
        }
    } else {
        if (GlobalData::isOverdue) {
            setStatus(task, TransfersModel::Paused);
            pauseTask();
            co_return false;
        }
        const qint64 now = Clock::currentMSecsSinceEpoch() / 1000;
        const bool checkDue = now - m_lastQuotaCheck > QuotaCheckSeconds;
        if (GlobalData::isCloudSpaceFull && !checkDue) {
            setStatus(task, TransfersModel::Paused);
            pauseTask();
            co_return false;
        }
        if (checkDue) {
            m_lastQuotaCheck = now;
            const std::optional<CloudSpaceInfoData> usage = co_await GetMyCloudUsage::call();
            if (!stillOurs())
                co_return false;
            // Without the profile there is no allowance to hold the usage against.
            if (usage && GlobalData::myUserInfo
                && QFileInfo(task->path).size() + usage->totalSpaceSize > GlobalData::myUserInfo->cloudSpaceQuota) {
                GlobalData::isCloudSpaceFull = true;
                pauseTask();
                ServiceNotifier::notify(context.data(), ServiceNotifier::Kind::Error, SpaceFullText);
                co_return false;
            }
            if (usage) {
                GlobalData::isCloudSpaceFull = false;
            } else if (GlobalData::isCloudSpaceFull) {
                // Room was never confirmed: the pause stands.
                setStatus(task, TransfersModel::Paused);
                pauseTask();
                co_return false;
            }
        }
        // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
        const ImageUploader::Progress progress = [this, task, stillOurs](qint64 sent, qint64 total) {
            if (!stillOurs())
                return;
            byteProgress(*task, sent, total);
            updateData(task);
        };
        QWidget* const page = context.data();
        result.uploadKolvaneRes
            = co_await ImageUploader::uploadHighDefiAndCompressedImages(page, task->path, progress, stop);
        if (!stillOurs())
            co_return false;
        if (!result.uploadKolvaneRes) {
            setStatus(task, TransfersModel::Failed);
            co_return false;
        }
    }
    // Taken off the list while its last step was on its way: nothing follows
    // it, neither its record nor a notice, and it is not shown again.
    if (task->removed)
        co_return false;
    // A refined picture has no record to tell whether it was told of: found
    // there, it is owed a notice when an older failed task of it had sent it
    // (a run killed while its create was on its way), once, through this task.
    if (usesDrive(*task) && !isOriginal(*task)
        && settleOlder(task->orderId, task->contentMd5.value_or(QString()), task))
        task->uploadedHere = true;
    markDone(*task);
    if (onEachDone) {
        try {
            co_await onEachDone(result);
        } catch (...) {
            LoggerManager::error(
                QStringLiteral("after upload %1: %2").arg(task->title, describe(std::current_exception())));
            task->status = TransfersModel::Failed;
        }
    }
    if (!stillOurs())
        co_return false;
    if (task->status == TransfersModel::Failed) {
        // Uploaded but not taken in: shown short of full, kept for a resume.
        task->imgSent = std::max<qint64>(0, std::min(task->imgSent, task->imgSize - 1));
        task->unrecorded = true;
        if (result.uploadKolvaneRes)
            task->storedUrls = result.uploadKolvaneRes;
        m_transferred.insert(task.get(), result);
        updateData(task);
        co_return false;
    }
    task->unrecorded.reset();
    task->storedUrls.reset();
    noteArrival(task);
    updateData(task);
    co_return true;
}

QCoro::Task<> TransfersProvider::noteArrivedAfterSession(qint64 owner, Task task)
{
    const bool original = isOriginal(*task);
    // The drive has the picture; nothing with the order was sent for it.
    LoggerManager::warning(original
            ? QStringLiteral("订单图片已存入百度网盘，账号已退出，订单记录未发送：") + task->title
            : QStringLiteral("订单图片已存入百度网盘，账号已退出：") + task->title);
    // The lambda's copy; edits the record in place.
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters)
    const auto mark = [original, task](TransfersModel& stored) {
        if (task->uploadedHere.value_or(false))
            stored.uploadedHere = true;
        if (!task->contentMd5.value_or(QString()).isEmpty())
            stored.contentMd5 = task->contentMd5;
        if (original) {
            // Its resume sends only the record.
            stored.status = TransfersModel::Failed;
            stored.unrecorded = true;
        } else {
            stored.status = TransfersModel::Done;
            stored.imgSize = std::max<qint64>(stored.imgSize, 1);
            stored.imgSent = stored.imgSize;
        }
    };
    // The sign-out's own write of the list goes first.
    while (m_endingSession || m_writesInFlight > 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    if (owner == GlobalData::userId) {
        // Signed in again meanwhile: the list is the queue's own again.
        for (const Task& listed : std::as_const(m_tasks)) {
            if (listed->id != task->id || !listed->isUpload)
                continue;
            mark(*listed);
            m_savedStatus.remove(listed.get());
            updateData(listed);
        }
        co_return;
    }
    std::optional<QList<TransfersModel>> stored = ConstantTransferList::getData(owner);
    if (!stored)
        co_return;
    bool found = false;
    for (TransfersModel& listed : *stored) {
        if (listed.id != task->id || !listed.isUpload)
            continue;
        mark(listed);
        found = true;
    }
    if (!found)
        co_return;
    ++m_writesInFlight;
    co_await ConstantTransferList::setData(owner, std::move(*stored));
    --m_writesInFlight;
}

QCoro::Task<> TransfersProvider::runDownload(Task task, DownloadEachDone onEachDone, qint64 sellerId)
{
    if (task->removed || m_inFlight.contains(task.get()))
        co_return;
    if (m_stopping) {
        setStatus(task, TransfersModel::Failed);
        co_return;
    }
    const quint64 generation = m_generation;
    m_inFlight.insert(task.get());
    stopFor(task);
    setStatus(task, TransfersModel::Running);
    try {
        co_await processDownload(task, onEachDone, sellerId);
    } catch (...) {
        LoggerManager::error(
            QStringLiteral("download %1 failed: %2").arg(task->title, describe(std::current_exception())));
        if (generation == m_generation)
            setStatus(task, TransfersModel::Failed);
    }
    if (generation == m_generation) {
        m_inFlight.remove(task.get());
        m_taskStops.remove(task.get());
    }
}

QCoro::Task<bool> TransfersProvider::processDownload(Task task, DownloadEachDone onEachDone, qint64 sellerId)
{
    const quint64 generation = m_generation;
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
    auto stillOurs = [this, generation] { return generation == m_generation; };
    // Named, not temporaries of the co_await expressions (g++ 12 destroys those twice).
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
    const std::function<void(qint64, qint64)> bytes = [this, task, stillOurs](qint64 received, qint64 total) {
        if (!stillOurs())
            return;
        byteProgress(*task, received, total);
        updateData(task);
    };
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
    const BaiduDiskManager::Progress fraction = [this, task, stillOurs](double done, bool) {
        if (!stillOurs())
            return;
        driveProgress(*task, done);
        updateData(task);
    };
    bool ok = false;
    const DestinationFile::Existing existing = task->existing;
    const std::shared_ptr<kolvane::network::TransferCancellation> stop = m_taskStops.value(task.get(), m_stop);
    QString savedAs;
    QString failure;
    if (usesDrive(*task)) {
        if (task->baiduTask->file) {
            BaiduDiskManager manager(task->baiduTask->accessToken);
            manager.setCancellation(stop);
            const DriveFileEntry entry = *task->baiduTask->file;
            ok = co_await manager.downloadBaiduDiskFileToLocal(
                entry, task->needWatermark, fraction, task->savePath, sellerId, existing, &savedAs, &failure);
        }
    } else if (!task->needWatermark || sellerId < 1) {
        ok = co_await DownloadServe::saveFileToLocal(
            task->path, task->savePath, bytes, stop, existing, &savedAs, &failure);
    } else {
        ok = co_await DownloadWithWatermarkServe::saveFileToGalleryWithWatermark(
            bytes, task->path, task->savePath, sellerId, stop, existing, &savedAs, &failure);
    }
    if (!stillOurs() || task->removed)
        co_return false;
    task->failure = ok ? QString() : failure;
    if (!ok) {
        // Its file appears in the folder only whole: none of it is there.
        task->imgSent = 0;
        setStatus(task, TransfersModel::Failed);
        co_return false;
    }
    // Beside a file of the same name: the row names the file as it was saved.
    if (!savedAs.isEmpty() && savedAs != task->savePath) {
        task->savePath = savedAs;
        task->title = QFileInfo(savedAs).fileName();
    }
    markDone(*task);
    updateData(task);
    if (onEachDone) {
        try {
            co_await onEachDone(task);
        } catch (...) {
            LoggerManager::error(
                QStringLiteral("after download %1: %2").arg(task->title, describe(std::current_exception())));
        }
    }
    co_return true;
}

void TransfersProvider::updateData(const Task& task)
{
    // A removed task's run may still report: the row stays gone.
    if (!task || task->removed)
        return;
    qsizetype found = -1;
    for (qsizetype i = 0; i < m_tasks.size(); ++i) {
        if (sameTask(*m_tasks.at(i), *task)) {
            found = i;
            break;
        }
    }
    bool statusChanged = true;
    if (found < 0) {
        m_tasks.append(task);
        Q_EMIT taskAdded(task);
    } else {
        const Task element = m_tasks.at(found);
        statusChanged = m_savedStatus.value(element.get(), -1) != task->status;
        element->imgSent = task->imgSent;
        element->imgSize = task->imgSize;
        element->status = task->status;
        if (isComplete(*task) && (found != m_tasks.size() - 1 || element != task)) {
            // Finished tasks gather at the end of the list.
            m_tasks.removeAt(found);
            m_tasks.append(task);
            if (element != task) {
                m_savedStatus.remove(element.get());
                if (m_batchOf.contains(element.get()))
                    m_batchOf.insert(task.get(), m_batchOf.take(element.get()));
                Q_EMIT taskRemoved(element);
                Q_EMIT taskAdded(task);
            } else {
                Q_EMIT taskChanged(task);
            }
        } else {
            Q_EMIT taskChanged(element);
        }
    }
    m_savedStatus.insert(task.get(), task->status);
    save(statusChanged);
    Q_EMIT changed();
}

void TransfersProvider::pauseTask()
{
    // The list as the pause begins; the updates below replace elements.
    const QList<Task> snapshot = m_tasks;
    for (const Task& task : snapshot) {
        if (!task->isUpload || task->status == TransfersModel::Done)
            continue;
        task->status = TransfersModel::Paused;
        updateData(task);
    }
}

bool TransfersProvider::canResume(const TransfersModel& task) const
{
    if (task.status != TransfersModel::Paused && task.status != TransfersModel::Failed)
        return false;
    return m_controllers.contains(task.id) || runsWithoutItsRun(task);
}

void TransfersProvider::resumeTaskById(const QString& id)
{
    std::shared_ptr<Registered> registered = m_controllers.value(id);
    if (!registered) {
        const auto left = std::find_if(m_tasks.cbegin(), m_tasks.cend(),
            [&id](const Task& task) { return task->id == id && runsWithoutItsRun(*task); });
        if (left == m_tasks.cend())
            return;
        registered = std::make_shared<Registered>();
        if ((*left)->isUpload && !usesDrive(**left)) {
            // The file is on the store: the resume sends its record with the addresses it got.
            registered->rerun = [this](Task again) {
                UploadResult stored;
                stored.orderId = again->orderId;
                stored.task = again;
                stored.uploadKolvaneRes = again->storedUrls;
                m_transferred.insert(again.get(), stored);
                return runUpload(again, {}, &TransfersProvider::recordStoredFile);
            };
        } else if ((*left)->isUpload) {
            UploadEachDone record;
            if (isOriginal(**left))
                record = &recordOriginal;
            registered->rerun = [this, record](Task again) { return runStoredUpload(again, record); };
        } else {
            registered->rerun = [this](Task again) { return runStoredDownload(again); };
        }
        m_controllers.insert(id, registered);
    }
    QList<Task> resumed;
    for (const Task& task : std::as_const(m_tasks)) {
        if (task->id != id)
            continue;
        // A space-full pause is lifted only by a fresh look at the usage.
        if (task->isUpload && !usesDrive(*task))
            m_lastQuotaCheck = 0;
        task->status = TransfersModel::Waiting;
        m_savedStatus.insert(task.get(), task->status);
        resumed.append(task);
        Q_EMIT taskChanged(task);
    }
    registered->controller.resume();
    save(true);
    Q_EMIT changed();
    // Picked up again at once: a waiting task of this run is not left waiting
    // for a start call that may never come.
    for (const Task& task : std::as_const(resumed)) {
        if (registered->rerun && !m_inFlight.contains(task.get()))
            runResumed(registered, task);
    }
}

QCoro::Task<> TransfersProvider::runStoredUpload(Task task, UploadEachDone record)
{
    if (task->removed || m_inFlight.contains(task.get()))
        co_return;
    const quint64 generation = m_generation;
    // Held while the order is read, so that nothing runs it twice meanwhile.
    m_inFlight.insert(task.get());
    // The picture goes to its order's drive, which is the seller's whoever
    // uploads it, with that drive's access as it is now (a stored token may
    // long be dead, and none is kept past a sign-out).
    const std::optional<QString> access = co_await GetOrderInfoServe::getSellerBaiduDiskAccess(task->orderId);
    if (generation != m_generation)
        co_return;
    m_inFlight.remove(task.get());
    if (task->removed)
        co_return;
    if (!access || access->isEmpty()) {
        task->failure = NoOrderDriveAccessText;
        setStatus(task, TransfersModel::Failed);
        co_return;
    }
    task->failure.clear();
    task->baiduTask->accessToken = *access;
    co_await runUpload(task, {}, record);
}

QCoro::Task<> TransfersProvider::runStoredDownload(Task task)
{
    if (!usesDrive(*task)) {
        co_await runDownload(task, {}, 0);
        co_return;
    }
    if (task->removed || m_inFlight.contains(task.get()))
        co_return;
    const quint64 generation = m_generation;
    // Held while the order is read, so that nothing runs it twice meanwhile.
    m_inFlight.insert(task.get());
    // The order's drive access as it is now (a stored token may long be dead,
    // and none is kept past a sign-out), and for a sample its seller, whose
    // watermark it carries: a seller not read is no reason to go without it.
    const std::optional<QString> access = co_await GetOrderInfoServe::getSellerBaiduDiskAccess(task->orderId);
    qint64 sellerId = 0;
    bool ready = access.has_value() && !access->isEmpty();
    if (ready && task->needWatermark && generation == m_generation) {
        const std::optional<SimpleOrderInfoData> order = co_await GetOrderInfoServe::simple(task->orderId);
        ready = order && order->sellerId > 0;
        if (ready)
            sellerId = order->sellerId;
    }
    if (generation != m_generation)
        co_return;
    m_inFlight.remove(task.get());
    if (task->removed)
        co_return;
    if (!ready) {
        setStatus(task, TransfersModel::Failed);
        co_return;
    }
    task->baiduTask->accessToken = *access;
    DriveFileEntry file;
    file.fsId = *task->baiduTask->fsId;
    file.path = task->path;
    task->baiduTask->file = file;
    co_await runDownload(task, {}, sellerId);
}

QCoro::Task<> TransfersProvider::runResumed(std::shared_ptr<Registered> registered, Task task)
{
    const quint64 generation = m_generation;
    co_await registered->rerun(task);
    if (generation != m_generation || m_stopping)
        co_return;
    if (task->status == TransfersModel::Done && !task->removed && task->isUpload && usesDrive(*task)) {
        // No batch ends after a resume: what it stored is told of now.
        if (arrivalNotice)
            arrivalNotice(task->orderId, task->baiduTask->isRefinedPic.value_or(false));
        co_return;
    }
    // The user asked for it and is waiting: a failure is said, not only listed.
    if (task->removed || task->status != TransfersModel::Failed)
        co_return;
    const QString reason = task->isUpload ? task->failure : shownReason(task->failure);
    ServiceNotifier::notify(nullptr, ServiceNotifier::Kind::Error,
        (task->isUpload ? UploadFailedText : DownloadFailedText) + QStringLiteral("：")
            + QFileInfo(task->title).fileName()
            + (reason.isEmpty() ? QString() : QStringLiteral("（") + reason + QStringLiteral("）")));
}

QString TransfersProvider::shownReason(const QString& failure)
{
    return AddImageWaterMark::isWatermarkFailure(failure) ? failure : DestinationFile::systemReason(failure);
}

QCoro::Task<> TransfersProvider::recordStoredFile(UploadResult result)
{
    if (!result.task || !result.uploadKolvaneRes)
        co_return;
    const Task task = result.task;
    auto recording = OrderImageRecordServe::recordStoredFile(task->path, *result.uploadKolvaneRes);
    const bool recorded = co_await recording;
    if (!recorded)
        task->status = TransfersModel::Failed;
}

QCoro::Task<bool> TransfersProvider::recordOriginalOnce(UploadResult result)
{
    const Task task = result.task;
    if (!task)
        co_return false;
    const qint64 owner = GlobalData::userId;
    const qint64 orderId = result.orderId;
    const QString md5 = task->contentMd5.value_or(QString());
    const QString key = QStringLiteral("%1/%2/%3").arg(owner).arg(orderId).arg(md5);
    // Another run recording the same picture: its outcome decides.
    while (!md5.isEmpty() && m_recording.contains(key))
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    auto looking = RecordedOriginals::contains(owner, orderId, md5);
    const bool recordedBefore = co_await looking;
    if (recordedBefore) {
        LoggerManager::info(QStringLiteral("原图已记录到订单，不再记录：") + task->title);
        // Already in the order: the run that recorded it told of it (a run
        // killed after its notice leaves its task failed in the list), so
        // this one does not, nor do older tasks of the picture.
        task->uploadedHere.reset();
        settleOlder(orderId, md5, task);
        co_return true;
    }
    if (!md5.isEmpty())
        m_recording.insert(key);
    OrderPicManage records;
    auto recording = records.recordUploadedOriginal(
        orderId, task->path, task->title, result.uploadBaiduRes, result.uploadKolvaneRes);
    const qint64 id = co_await recording;
    // Known at once; its row is written on a worker, and the next upload
    // does not wait for it.
    if (id > 0 && !md5.isEmpty())
        RecordedOriginals::add(owner, orderId, md5);
    m_recording.remove(key);
    if (id <= 0)
        co_return false;
    if (owner == GlobalData::userId) {
        // The notice of a batch goes only after its records: a picture
        // recorded here for the first time was never told of, whichever run
        // stored its bytes (one killed during its create, say), and it is
        // told of once, through this task.
        task->uploadedHere = true;
        settleOlder(orderId, md5, task);
    }
    co_return true;
}

bool TransfersProvider::settleOlder(qint64 orderId, const QString& contentMd5, const Task& settled)
{
    if (contentMd5.isEmpty() || !settled || !usesDrive(*settled))
        return false;
    const bool original = isOriginal(*settled);
    const bool refined = settled->baiduTask->isRefinedPic.value_or(false);
    bool sent = false;
    // The list as it is now: updates below move finished tasks to its end.
    const QList<Task> snapshot = m_tasks;
    for (const Task& task : snapshot) {
        if (task == settled || task->orderId != orderId || !task->isUpload || !usesDrive(*task)
            || task->baiduTask->isRefinedPic.value_or(false) != refined
            || task->contentMd5.value_or(QString()).compare(contentMd5, Qt::CaseInsensitive) != 0
            || (task->status != TransfersModel::Failed && task->status != TransfersModel::Paused)
            || m_inFlight.contains(task.get()))
            continue;
        LoggerManager::info((original ? QStringLiteral("同一图片已记录到订单，旧任务已完成：")
                                      : QStringLiteral("同一图片已在订单目录，旧任务已完成："))
            + task->title);
        sent = sent
            || ((task->createSent.value_or(false) || task->uploadedHere.value_or(false))
                && !m_counted.contains(task->id));
        m_transferred.remove(task.get());
        task->unrecorded.reset();
        task->uploadedHere.reset();
        markDone(*task);
        updateData(task);
    }
    return sent;
}

void TransfersProvider::noteArrival(const Task& task)
{
    if (!task || !task->uploadedHere.value_or(false) || !usesDrive(*task) || m_counted.contains(task->id))
        return;
    m_counted.insert(task->id);
    ++m_arrivals[qMakePair(task->orderId, task->baiduTask->isRefinedPic.value_or(false))];
}

qint64 TransfersProvider::takeArrivals(qint64 orderId, bool refined) { return m_arrivals.take(qMakePair(orderId, refined)); }

void TransfersProvider::setArrivalNotice(ArrivalNotice notice) { arrivalNotice = notice; }

QList<TransfersProvider::Task> TransfersProvider::tasksOfBatch(quint64 batch) const
{
    QList<Task> found;
    for (const Task& task : m_tasks) {
        if (m_batchOf.value(task.get()) == batch)
            found.append(task);
    }
    return found;
}

void TransfersProvider::removeTasksById(const QString& id)
{
    bool removed = false;
    for (qsizetype i = m_tasks.size() - 1; i >= 0; --i) {
        const Task task = m_tasks.at(i);
        if (task->id != id)
            continue;
        // Whatever run holds it leaves it be; its work under way ends now.
        task->removed = true;
        if (const auto stop = m_taskStops.value(task.get()))
            stop->cancel();
        m_tasks.removeAt(i);
        m_savedStatus.remove(task.get());
        m_transferred.remove(task.get());
        m_batchOf.remove(task.get());
        removed = true;
        Q_EMIT taskRemoved(task);
    }
    if (!removed)
        return;
    // A later task of the id (the same picture asked for again) has a run of its own.
    m_controllers.remove(id);
    save(true);
    Q_EMIT changed();
}

void TransfersProvider::save(bool statusChanged)
{
    m_dirty = true;
    if (statusChanged) {
        m_saveTimer.stop();
        if (m_writing)
            m_writeAgainAtOnce = true;
        else
            writeNow();
        return;
    }
    if (m_writing || m_saveTimer.isActive())
        return;
    const qint64 wait = qMax<qint64>(0, ProgressSaveMs - m_sinceWrite.elapsed());
    m_saveTimer.start(static_cast<int>(wait));
}

QCoro::Task<> TransfersProvider::writeNow()
{
    if (m_writing) {
        m_writeAgainAtOnce = true;
        co_return;
    }
    if (!m_dirty)
        co_return;
    m_writing = true;
    m_dirty = false;
    m_writeAgainAtOnce = false;
    const quint64 generation = m_generation;
    QList<TransfersModel> list;
    list.reserve(m_tasks.size());
    for (const Task& task : std::as_const(m_tasks))
        list.append(*task);
    ++m_storeWrites;
    m_sinceWrite.restart();
    ++m_writesInFlight;
    co_await ConstantTransferList::setData(std::move(list));
    --m_writesInFlight;
    if (generation != m_generation)
        co_return;
    m_writing = false;
    if (!m_dirty)
        co_return;
    if (m_writeAgainAtOnce) {
        writeNow();
        co_return;
    }
    m_saveTimer.start(ProgressSaveMs);
}

QCoro::Task<> TransfersProvider::flush()
{
    m_saveTimer.stop();
    while (m_writing || m_dirty) {
        if (!m_writing) {
            co_await writeNow();
            continue;
        }
        m_writeAgainAtOnce = m_writeAgainAtOnce || m_dirty;
        // The write in flight ends within the credential store's time-out.
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    }
}

void TransfersProvider::endRun()
{
    // Nothing new starts; what is under way is stopped, but an upload whose
    // create is on its way ends as it really ends, its record included.
    m_stopping = true;
    m_stop->cancel();
    const auto committing = [this] {
        return std::any_of(m_tasks.cbegin(), m_tasks.cend(), [this](const Task& task) {
            return m_committing.contains(task.get()) && m_inFlight.contains(task.get());
        });
    };
    QDeadlineTimer committed(m_signOutWaitMs);
    while (committing() && !committed.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    for (const Task& task : std::as_const(m_tasks)) {
        if (!m_committing.contains(task.get()) || !m_inFlight.contains(task.get()))
            continue;
        // Its answer did not come: the drive has most likely made it, and
        // its resume looks there first and sends only what is missing.
        LoggerManager::warning(QStringLiteral("退出时订单图片的上传尚未得到答复：") + task->title);
        task->status = TransfersModel::Failed;
        task->uploadedHere = true;
        if (isOriginal(*task))
            task->unrecorded = true;
        m_savedStatus.insert(task.get(), task->status);
        m_dirty = true;
    }
    // Pictures stored in this run whose batch never gets to tell the order's
    // group: told at the account's next sign-in.
    oweArrivals();
    // The loop has ended and the window is gone: the last write is driven
    // here, bounded by the credential store's own time-out. An earlier write
    // still on its way must not land over it.
    QDeadlineTimer deadline(6000);
    while (m_writesInFlight > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // From here on the runs still under way find the queue no longer theirs:
    // an answer that comes yet is noted as what it became, as after a sign-out.
    ++m_generation;
    m_stopping = false;
    m_writing = false;
    m_saveTimer.stop();
    if (!m_dirty)
        return;
    auto done = std::make_shared<bool>(false);
    QCoro::connect(flush(), this, [done] { *done = true; });
    while (!*done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void TransfersProvider::oweArrivals()
{
    for (auto it = m_arrivals.cbegin(); it != m_arrivals.cend(); ++it)
        OwedOrderNotices::owe(GlobalData::userId, it.key().first, it.key().second, it.value());
    m_arrivals.clear();
}

bool TransfersProvider::isCommitting() const
{
    return std::any_of(m_committing.cbegin(), m_committing.cend(),
        [this](const TransfersModel* task) { return m_inFlight.contains(task); });
}

QCoro::Task<> TransfersProvider::endSession()
{
    const qint64 owner = GlobalData::userId;
    // The transfers end with the session: their network work under way is
    // cancelled and nothing new starts. What was already committed (an
    // upload's create on its way) ends as it really ends, recorded while the
    // session still exists.
    m_stopping = true;
    m_endingSession = true;
    m_stop->cancel();
    QDeadlineTimer deadline(m_signOutWaitMs);
    while (!m_inFlight.isEmpty() && !deadline.hasExpired())
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    // The batches cut short here never reach their end: the order's group
    // hears now, while the session lasts, of the pictures they stored.
    if (arrivalNotice) {
        const QList<QPair<qint64, bool>> arrived = m_arrivals.keys();
        for (const auto& [orderId, refined] : arrived)
            arrivalNotice(orderId, refined);
    }
    // What no notice took is the leaving account's to be told at its next sign-in.
    oweArrivals();
    // From here on the runs still under way find the queue no longer theirs
    // and stop touching it, whenever their transfers end.
    ++m_generation;
    m_stop = std::make_shared<kolvane::network::TransferCancellation>();
    m_stopping = false;
    QList<TransfersModel> list;
    list.reserve(m_tasks.size());
    for (const Task& task : std::as_const(m_tasks)) {
        // Stored as failed, as if its run had ended with the client; the
        // account finds them so when it signs in again.
        if (task->status == TransfersModel::Waiting || task->status == TransfersModel::Running)
            task->status = TransfersModel::Failed;
        // The account's drive access is not kept past its sign-out.
        if (task->baiduTask)
            task->baiduTask->accessToken.clear();
        list.append(*task);
    }
    empty();
    // An earlier write still on its way must not land over this last one.
    while (m_writesInFlight > 0)
        co_await QCoro::sleepFor(std::chrono::milliseconds(10));
    co_await ConstantTransferList::setData(owner, std::move(list));
    m_endingSession = false;
}

std::shared_ptr<kolvane::network::TransferCancellation> TransfersProvider::stopFor(const Task& task)
{
    // Ends with the session's transfers, or alone when the task is removed.
    auto stop = std::make_shared<kolvane::network::TransferCancellation>();
    connect(m_stop.get(), &kolvane::network::TransferCancellation::cancelled, stop.get(),
        &kolvane::network::TransferCancellation::cancel);
    if (m_stop->isCancelled())
        stop->cancel();
    m_taskStops.insert(task.get(), stop);
    return stop;
}

void TransfersProvider::empty()
{
    m_tasks.clear();
    m_controllers.clear();
    m_savedStatus.clear();
    m_inFlight.clear();
    m_taskStops.clear();
    m_transferred.clear();
    m_committing.clear();
    m_arrivals.clear();
    m_counted.clear();
    m_batchOf.clear();
    m_listings.reset();
    m_uploadRuns = 0;
    m_lastQuotaCheck = 0;
    m_dirty = false;
    m_writing = false;
    m_writeAgainAtOnce = false;
    m_saveTimer.stop();
    Q_EMIT listReset();
    Q_EMIT changed();
}

void TransfersProvider::resetForTest()
{
    m_signOutWaitMs = SignOutWaitMs;
    m_endingSession = false;
    m_stop->cancel();
    m_stop = std::make_shared<kolvane::network::TransferCancellation>();
    m_stopping = false;
    ++m_generation;
    m_storeWrites = 0;
    m_sinceWrite.restart();
    empty();
}
