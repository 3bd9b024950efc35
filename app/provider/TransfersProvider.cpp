#include "provider/TransfersProvider.h"

#include "services/cloudSpace/GetMyCloudUsage.h"
#include "services/core/Clock.h"
#include "services/core/GlobalData.h"
#include "services/core/LoggerManager.h"
#include "services/core/ServiceNotifier.h"
#include "services/download/DownloadServe.h"
#include "services/download/DownloadWithWatermarkServe.h"
#include "services/drive/BaiduDiskManager.h"
#include "services/order/OrderPicManage.h"
#include "services/transfer/ConstantTransferList.h"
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
// watermark. Object-store uploads are recorded by the page that started
// them, and a drive download needs the drive file.
bool runsWithoutItsRun(const TransfersModel& task)
{
    if (task.status != TransfersModel::Paused && task.status != TransfersModel::Failed)
        return false;
    if (task.isUpload) {
        // It goes with the drive access of this session, whatever token was
        // stored with it (none after a sign-out, maybe a dead one after a quit).
        return usesDrive(task) && task.baiduTask->orderDirName.has_value() && !task.path.isEmpty();
    }
    return !task.isBaiduDisk && !task.needWatermark && !task.path.isEmpty() && !task.savePath.isEmpty();
}

bool isOriginal(const TransfersModel& task)
{
    return task.isUpload && usesDrive(task) && !task.baiduTask->isRefinedPic.value_or(false);
}

// What follows an earlier run's original on the drive: its record with the
// order, which its page would have made. A record not made leaves the task failed.
QCoro::Task<> recordOriginal(TransfersProvider::UploadResult result)
{
    if (!result.task)
        co_return;
    OrderPicManage records;
    const qint64 id = co_await records.recordUploadedOriginal(
        result.orderId, result.task->path, result.task->title, result.uploadBaiduRes, result.uploadKolvaneRes);
    if (id <= 0)
        result.task->status = TransfersModel::Failed;
}

QCoro::Task<> nothingToRun() { co_return; }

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
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { flushAtQuit(); });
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
        if (!task)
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
    for (qsizetype i = tasks.size() - 1; i >= 0 && generation == m_generation; --i) {
        const Task task = tasks.at(i);
        if (task->status == TransfersModel::Running || task->status == TransfersModel::Done
            || task->status == TransfersModel::Paused)
            continue;
        auto registered = std::make_shared<Registered>();
        registered->rerun = [this, page, onEachDone](Task again) { return runUpload(again, page, onEachDone); };
        m_controllers.insert(task->id, registered);
        co_await runUpload(task, page, onEachDone);
    }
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
        auto registered = std::make_shared<Registered>();
        registered->rerun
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
    if (m_inFlight.contains(task.get()))
        co_return;
    // The session is ending: nothing new goes out on its account.
    if (m_stopping) {
        setStatus(task, TransfersModel::Failed);
        co_return;
    }
    const quint64 generation = m_generation;
    m_inFlight.insert(task.get());
    setStatus(task, TransfersModel::Running);
    try {
        co_await processUpload(task, context, onEachDone);
    } catch (...) {
        LoggerManager::error(
            QStringLiteral("upload %1 failed: %2").arg(task->title, describe(std::current_exception())));
        if (generation == m_generation)
            setStatus(task, TransfersModel::Failed);
    }
    if (generation == m_generation)
        m_inFlight.remove(task.get());
}

QCoro::Task<bool> TransfersProvider::processUpload(Task task, QPointer<QWidget> context, UploadEachDone onEachDone)
{
    UploadResult result;
    result.orderId = task->orderId;
    result.task = task;
    const quint64 generation = m_generation;
    auto stillOurs = [this, generation] { return generation == m_generation; };
    const qint64 owner = GlobalData::userId;

    const auto transferred = m_transferred.constFind(task.get());
    if (transferred != m_transferred.cend()) {
        // The picture is there already; only what follows it is tried again.
        result = *transferred;
        m_transferred.erase(transferred);
    } else if (usesDrive(*task)) {
        BaiduDiskManager manager(task->baiduTask->accessToken);
        manager.setCancellation(m_stop);
        const BaiduImageDirType type
            = task->baiduTask->isRefinedPic.value_or(false) ? BaiduImageDirType::refined : BaiduImageDirType::original;
        // Named, not temporaries of the co_await expression (g++ 12 destroys those twice).
        const QString orderDirName = task->baiduTask->orderDirName.value_or(QString());
        const BaiduDiskManager::Progress progress = [this, task, stillOurs](double fraction, bool) {
            if (!stillOurs())
                return;
            driveProgress(*task, fraction);
            updateData(task);
        };
        const std::optional<QString> sameName;
        // Whether tried before in this run, in an earlier one, or picked
        // afresh after a failure, a half already in the order folder under
        // its name and size is not sent again: the drive would keep a second
        // copy under a new name.
        const bool lookFirst = true;
        QString copyFailure;
        result.uploadBaiduRes = co_await manager.uploadOrderImage(
            type, task->path, orderDirName, sameName, progress, lookFirst, &copyFailure);
        if (!stillOurs()) {
            // Arrived after the account left: its list says so, not "failed".
            if (result.uploadBaiduRes && owner != 0)
                co_await noteArrivedAfterSession(owner, task);
            co_return false;
        }
        if (!result.uploadBaiduRes) {
            if (!copyFailure.isEmpty())
                ServiceNotifier::notify(context.data(), ServiceNotifier::Kind::Error,
                    ImageUploader::copyFailedText(copyFailure, task->title));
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
        const ImageUploader::Progress progress = [this, task, stillOurs](qint64 sent, qint64 total) {
            if (!stillOurs())
                return;
            byteProgress(*task, sent, total);
            updateData(task);
        };
        QWidget* const page = context.data();
        result.uploadKolvaneRes
            = co_await ImageUploader::uploadHighDefiAndCompressedImages(page, task->path, progress, m_stop);
        if (!stillOurs())
            co_return false;
        if (!result.uploadKolvaneRes) {
            setStatus(task, TransfersModel::Failed);
            co_return false;
        }
    }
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
        m_transferred.insert(task.get(), result);
        updateData(task);
        co_return false;
    }
    task->unrecorded.reset();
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
    const auto mark = [original](TransfersModel& stored) {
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
    if (m_inFlight.contains(task.get()))
        co_return;
    if (m_stopping) {
        setStatus(task, TransfersModel::Failed);
        co_return;
    }
    const quint64 generation = m_generation;
    m_inFlight.insert(task.get());
    setStatus(task, TransfersModel::Running);
    try {
        co_await processDownload(task, onEachDone, sellerId);
    } catch (...) {
        LoggerManager::error(
            QStringLiteral("download %1 failed: %2").arg(task->title, describe(std::current_exception())));
        if (generation == m_generation)
            setStatus(task, TransfersModel::Failed);
    }
    if (generation == m_generation)
        m_inFlight.remove(task.get());
}

QCoro::Task<bool> TransfersProvider::processDownload(Task task, DownloadEachDone onEachDone, qint64 sellerId)
{
    const quint64 generation = m_generation;
    auto stillOurs = [this, generation] { return generation == m_generation; };
    // Named, not temporaries of the co_await expressions (g++ 12 destroys those twice).
    const std::function<void(qint64, qint64)> bytes = [this, task, stillOurs](qint64 received, qint64 total) {
        if (!stillOurs())
            return;
        byteProgress(*task, received, total);
        updateData(task);
    };
    const BaiduDiskManager::Progress fraction = [this, task, stillOurs](double done, bool) {
        if (!stillOurs())
            return;
        driveProgress(*task, done);
        updateData(task);
    };
    bool ok = false;
    const DestinationFile::Existing existing
        = task->savePathNamedByUser ? DestinationFile::Existing::Replace : DestinationFile::Existing::KeepBoth;
    QString savedAs;
    QString failure;
    if (usesDrive(*task)) {
        if (task->baiduTask->file) {
            BaiduDiskManager manager(task->baiduTask->accessToken);
            manager.setCancellation(m_stop);
            const DriveFileEntry entry = *task->baiduTask->file;
            ok = co_await manager.downloadBaiduDiskFileToLocal(
                entry, task->needWatermark, fraction, task->savePath, sellerId, existing, &savedAs, &failure);
        }
    } else if (!task->needWatermark || sellerId < 1) {
        ok = co_await DownloadServe::saveFileToLocal(
            task->path, task->savePath, bytes, m_stop, existing, &savedAs, &failure);
    } else {
        ok = co_await DownloadWithWatermarkServe::saveFileToGalleryWithWatermark(
            bytes, task->path, task->savePath, sellerId, m_stop, existing, &savedAs, &failure);
    }
    if (!stillOurs())
        co_return false;
    task->failure = ok ? QString() : failure;
    if (!ok) {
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
    if (!task)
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
        if ((*left)->isUpload) {
            UploadEachDone record;
            if (isOriginal(**left))
                record = &recordOriginal;
            registered->rerun = [this, record](Task again) -> QCoro::Task<> {
                const QString access = GlobalData::baiduDiskAuthData.accessToken;
                if (access.isEmpty()) {
                    // No drive access in this session: nothing to send it with.
                    setStatus(again, TransfersModel::Failed);
                    return nothingToRun();
                }
                again->baiduTask->accessToken = access;
                return runUpload(again, {}, record);
            };
        } else {
            registered->rerun = [this](Task again) { return runDownload(again, {}, 0); };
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

QCoro::Task<> TransfersProvider::runResumed(std::shared_ptr<Registered> registered, Task task)
{
    const quint64 generation = m_generation;
    co_await registered->rerun(task);
    // The user asked for it and is waiting: a failure is said, not only listed.
    if (generation != m_generation || m_stopping || task->status != TransfersModel::Failed)
        co_return;
    ServiceNotifier::notify(nullptr, ServiceNotifier::Kind::Error,
        (task->isUpload ? UploadFailedText : DownloadFailedText) + QStringLiteral("：")
            + QFileInfo(task->title).fileName());
}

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
        m_tasks.removeAt(i);
        m_savedStatus.remove(task.get());
        m_transferred.remove(task.get());
        m_batchOf.remove(task.get());
        removed = true;
        Q_EMIT taskRemoved(task);
    }
    if (!removed)
        return;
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

void TransfersProvider::flushAtQuit()
{
    if (!hasUnsavedChanges())
        return;
    // The loop has ended and the window is gone: the last write is driven
    // here, bounded by the credential store's own time-out.
    auto done = std::make_shared<bool>(false);
    QCoro::connect(flush(), this, [done] { *done = true; });
    QDeadlineTimer deadline(6000);
    while (!*done && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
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

void TransfersProvider::empty()
{
    m_tasks.clear();
    m_controllers.clear();
    m_savedStatus.clear();
    m_inFlight.clear();
    m_transferred.clear();
    m_batchOf.clear();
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
