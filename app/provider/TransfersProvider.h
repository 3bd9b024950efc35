#pragma once

#include "app_export.h"
#include "models/baiduDisk/BaiduImageFile.h"
#include "models/transfer/TransferTaskController.h"
#include "models/transfer/TransfersModel.h"
#include "models/upload/UploadUrlsModel.h"
#include "platform/drive/DriveCancellation.h"
#include "services/drive/DriveFolderListings.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

// The client's one transfer queue, alive for the whole run. Pages hand it
// upload and download tasks with callbacks; it appends them to its task list,
// runs each start call's tasks one at a time and keeps their status and
// progress. Separate start calls run side by side over the one list.
//
// A task is shared: the object a page hands in is the object in the list, so
// the page sees the status and progress the queue writes into it.
//
// The list is stored as the signed-in account's own after every change. Status changes
// (added, started, done, failed, paused, resumed, removed) are written at
// once; progress alone is written at most once a second; what is still
// unwritten at quit is written then. Listeners hear of each task on its own
// (added, changed, removed), so a view can update one row per report.
class APP_EXPORT TransfersProvider : public QObject {
    Q_OBJECT
public:
    using Task = std::shared_ptr<TransfersModel>;

    // What an upload's per-task callback gets: the task and the route's result
    // (the drive picture for a drive upload, the pair of public addresses for
    // an object-store upload).
    struct UploadResult {
        qint64 orderId = 0;
        Task task;
        std::shared_ptr<BaiduImageFile> uploadBaiduRes;
        std::optional<UploadUrlsModel> uploadKolvaneRes;
    };
    using UploadAllDone = std::function<QCoro::Task<>(qint64 orderId)>;
    // A per-task callback that could not finish what follows the transfer
    // (the page's record of the picture) sets the task's status to Failed:
    // the task then shows as failed, and resuming it runs only the callback
    // again with the transfer's result, so nothing is uploaded twice.
    using UploadEachDone = std::function<QCoro::Task<>(UploadResult result)>;
    using DownloadAllDone = std::function<QCoro::Task<>()>;
    using DownloadEachDone = std::function<QCoro::Task<>(Task task)>;

    // The toast of an object-store upload stopped for want of space.
    static inline const QString SpaceFullText = QStringLiteral("作品占用不足，上传已暂停");
    // The usage is fetched for the quota check at most once in this many seconds.
    static constexpr qint64 QuotaCheckSeconds = 60;
    // Progress alone is stored at most once in this many milliseconds.
    static constexpr int ProgressSaveMs = 1000;
    // Sign-out waits at most this long for the transfers it stopped to end.
    static constexpr int SignOutWaitMs = 10000;
    // How a failed transfer is named, on the list and in the toast of a resumed one.
    static inline const QString UploadFailedText = QStringLiteral("上传失败");
    static inline const QString DownloadFailedText = QStringLiteral("下载失败");
    // Why a resumed upload of an earlier run could not go.
    static inline const QString NoOrderDriveAccessText = QStringLiteral("未获取到卖家百度网盘的授权信息");
    // An upload whose file arrived and whose record with the order was not made.
    static inline const QString UploadedUnrecordedText = QStringLiteral("已上传，待记录");

    static TransfersProvider& instance();

    // What a user is told of a download's failure (`failure` of its task): a
    // seller's watermark not had, as it is, or the system's own words when
    // the file could not be put in its folder (no space, no permission, no
    // such folder); empty for any other.
    static QString shownReason(const QString& failure);

    // Every task the queue knows, in list order.
    const QList<Task>& tasks() const { return m_tasks; }
    // The controller a run registered for the id in this run; null otherwise.
    TransferTaskController* getTaskController(const QString& id);
    qint64 lastQuotaCheck() const { return m_lastQuotaCheck; }

    // Makes the list the task list (the stored list read at sign-in). Tasks
    // that were waiting or running when their run ended are shown as failed:
    // nothing runs them any more.
    void setFileList(QList<TransfersModel> list);

    // Appends the tasks and runs them from the last given to the first; tasks
    // given as running, done or paused are skipped. `onEachDone` is awaited
    // after each task that succeeded before the next one starts; `onAllDone`
    // once at the end with the order id of the first given task. `context`
    // is the page the toasts are shown over. Completes when the run is over.
    QCoro::Task<> startUploadTask(
        QList<Task> tasks, QWidget* context, UploadAllDone onAllDone = {}, UploadEachDone onEachDone = {});
    // The same for downloads; `sellerId` is the order's seller, whose
    // watermark a download may carry.
    QCoro::Task<> startDownloadTask(
        QList<Task> tasks, DownloadAllDone onAllDone = {}, DownloadEachDone onEachDone = {}, qint64 sellerId = 0);

    // Merges a task's status and progress into the list element with the same
    // order id, path, direction and id (appends it when there is none); a
    // complete task moves to the end of the list.
    void updateData(const Task& task);
    // Every upload in the list that has not finished becomes paused.
    void pauseTask();
    // A paused or failed task of this run waits again and is run once more
    // with the per-task callback of the run that held it. A task of an
    // earlier run is run again from what was stored where that is the whole
    // of its work (see canResume), with its order's drive access read again
    // (a stored token may long be dead, and the order's drive is the
    // seller's, whoever signed in), an original picture then recorded with
    // its order, a drive download with its seller read again too; nothing
    // happens to the others. An order whose drive access cannot be read
    // fails the task with that reason.
    // Resuming an object-store upload reads the usage again before it goes.
    // A drive upload (resumed or new) takes a picture of the same content
    // already in its destination folder, whatever its name, as done rather
    // than sending it a second time. A resumed task that fails says so in a
    // toast, with its reason where known.
    void resumeTaskById(const QString& id);
    // True when resumeTaskById would run the task again.
    bool canResume(const TransfersModel& task) const;
    // Takes every task with the id out of the list. Such a task is never
    // carried out: a waiting one never starts, a running one's transfer is
    // cancelled (a download leaves no file; an upload whose last step was
    // already sent is neither recorded nor announced), and no run shows it again.
    void removeTasksById(const QString& id);

    // Each start call hands its tasks in as one batch, numbered from 1. A
    // notice raised before the tasks are handed in ("已添加至上传列表") takes
    // the number of the batch still to come and finds its tasks by it.
    quint64 nextBatch() const { return m_batches + 1; }
    // The tasks of the batch still in the list, in list order.
    QList<Task> tasksOfBatch(quint64 batch) const;

    // Writes what is not yet stored, now; completes when the store answered.
    QCoro::Task<> flush();
    // True while a change is not yet stored.
    bool hasUnsavedChanges() const { return m_dirty || m_writing; }
    // How many times the list went to the store in this run.
    int storeWrites() const { return m_storeWrites; }

    // The account signs out: its transfers end with it. Their requests under
    // way (drive, object store, downloads) are cancelled and nothing new
    // starts; a download's partial file never replaces its destination; an upload whose last
    // step was already sent is awaited (at most SignOutWaitMs), so that it
    // is recorded as what it became, its per-task callback included, while
    // the session still exists. Then the tasks still waiting or running are
    // stored as failed in the account's own list, without drive tokens; the
    // queue is empty and the runs still under way stop touching it. An
    // upload whose answer comes later still is noted in that list as what
    // it became: an original as arrived and not recorded (its resume sends
    // only the record), any other as done.
    // Completes once the list is stored.
    QCoro::Task<> endSession();
    // How long endSession waits for uploads already committed.
    void setSignOutWaitForTest(int ms) { m_signOutWaitMs = ms; }
    // True while a task is being transferred (or its per-task callback runs).
    bool isTransferring() const { return !m_inFlight.isEmpty(); }
    // True while an upload's last step is on its way (what endSession waits for).
    bool isCommitting() const;

    // What follows an object-store upload of a file of its own (no order):
    // its record with the platform. A record not made leaves the task failed.
    static QCoro::Task<> recordStoredFile(UploadResult result);

    // Records an original picture with its order unless this client has
    // recorded the same content with that order already (RecordedOriginals):
    // true when it is recorded, now or before. Once it is, the account's
    // older failed tasks of the same picture and order are settled as done
    // (their resume would record it again). A picture recorded before is
    // not told of again: its task counts as no arrival.
    QCoro::Task<bool> recordOriginalOnce(UploadResult result);
    // How many pictures of the order and kind finished since last asked
    // that no notice has told of: stored by their tasks (in this run, or by
    // a create an earlier run sent) or recorded here for the first time,
    // each counted once in the run; the count is taken.
    qint64 takeArrivals(qint64 orderId, bool refined);
    // Told (order id, refined) once a resumed upload has finished, so that
    // the order's group hears of what it stored. Constant-initialised: set
    // while the library loads.
    using ArrivalNotice = void (*)(qint64 orderId, bool refined);
    static void setArrivalNotice(ArrivalNotice notice);

    // The end of the run (the application quits): uploads whose last step
    // is on its way are let finish, at most SignOutWaitMs; an original whose
    // answer has not come by then is stored as arrived and not recorded (its
    // resume looks at the drive and sends only what is missing, the record
    // included). Then the list is written.
    void endRun();

    // Shares plain task records, for pages that hold values.
    static QList<Task> share(const QList<TransfersModel>& tasks);

    // An empty queue, as at the start of a run.
    void resetForTest();

Q_SIGNALS:
    void taskAdded(const TransfersProvider::Task& task);
    void taskChanged(const TransfersProvider::Task& task);
    void taskRemoved(const TransfersProvider::Task& task);
    // The whole list was replaced.
    void listReset();
    // After any of the above.
    void changed();

private:
    TransfersProvider();

    struct Registered {
        TransferTaskController controller;
        // Runs the task again with its run's route and per-task callback.
        std::function<QCoro::Task<>(Task)> rerun;
    };

    QCoro::Task<> runUpload(Task task, QPointer<QWidget> context, UploadEachDone onEachDone);
    QCoro::Task<bool> processUpload(Task task, QPointer<QWidget> context, UploadEachDone onEachDone);
    // An upload of `owner` arrived after the account had left.
    QCoro::Task<> noteArrivedAfterSession(qint64 owner, Task task);
    // The failed tasks of the picture `settled` holds (its content, order
    // and folder) are done: it is there now. None of them is told of; the
    // task that settles them is, when it is owed. True when one of them had
    // sent the picture (its create went out and it was never told of).
    bool settleOlder(qint64 orderId, const QString& contentMd5, const Task& settled);
    // A finished task that stored its picture, to be told of once.
    void noteArrival(const Task& task);
    // The arrivals not yet told of are kept owed to the signed-in account.
    void oweArrivals();
    // Runs a resumed task and says when it failed.
    QCoro::Task<> runResumed(std::shared_ptr<Registered> registered, Task task);
    QCoro::Task<> runDownload(Task task, DownloadEachDone onEachDone, qint64 sellerId);
    // An upload of an earlier run, to its order's drive as this session can
    // reach it; `record` follows an original.
    QCoro::Task<> runStoredUpload(Task task, UploadEachDone record);
    // A download of an earlier run, with what this session knows of its order.
    QCoro::Task<> runStoredDownload(Task task);
    QCoro::Task<bool> processDownload(Task task, DownloadEachDone onEachDone, qint64 sellerId);
    void setStatus(const Task& task, qint64 status);
    // The cancellation of one running task's network work, for removal.
    std::shared_ptr<kolvane::network::TransferCancellation> stopFor(const Task& task);
    void appendTasks(const QList<Task>& tasks);
    // Stores the list: at once for a status change, else within ProgressSaveMs.
    void save(bool statusChanged);
    QCoro::Task<> writeNow();
    // No tasks, nothing to store and no write awaited, as at the start of a run.
    void empty();

    QList<Task> m_tasks;
    QHash<QString, std::shared_ptr<Registered>> m_controllers;
    // The status each task had when the list last heard of it, to tell a
    // status change from progress.
    QHash<const TransfersModel*, qint64> m_savedStatus;
    // Tasks a run is working on now, so that a resume never runs one twice.
    QSet<const TransfersModel*> m_inFlight;
    QHash<const TransfersModel*, std::shared_ptr<kolvane::network::TransferCancellation>> m_taskStops;
    // Uploads whose transfer succeeded and whose per-task callback did not:
    // a resume hands the callback this result instead of uploading again.
    QHash<const TransfersModel*, UploadResult> m_transferred;
    // Uploads whose every part has gone: their last step (create) is on its
    // way, or what follows it (the record).
    QSet<const TransfersModel*> m_committing;
    // Pictures stored and not yet told of, by order and kind; and the tasks
    // already counted, so that none is told of twice.
    QHash<QPair<qint64, bool>, qint64> m_arrivals;
    QSet<QString> m_counted;
    // Originals whose record is being made (account, order, content), so
    // that two runs do not record one picture twice.
    QSet<QString> m_recording;
    quint64 m_batches = 0;
    // What the upload runs under way know of their drive folders, shared by
    // runs side by side (they may write into one folder); gone once none runs.
    std::shared_ptr<DriveFolderListings> m_listings;
    int m_uploadRuns = 0;
    QHash<const TransfersModel*, quint64> m_batchOf;
    qint64 m_lastQuotaCheck = 0;
    // Ends the network work of the session's transfers at sign-out.
    std::shared_ptr<kolvane::network::TransferCancellation> m_stop
        = std::make_shared<kolvane::network::TransferCancellation>();
    // Sign-out is ending the transfers: nothing new starts.
    bool m_stopping = false;
    // Until the leaving account's list is stored.
    bool m_endingSession = false;
    int m_signOutWaitMs = SignOutWaitMs;

    bool m_dirty = false;
    bool m_writing = false;
    bool m_writeAgainAtOnce = false;
    int m_storeWrites = 0;
    // Writes handed to the store and not yet answered, of any generation.
    int m_writesInFlight = 0;
    QTimer m_saveTimer;
    QElapsedTimer m_sinceWrite;
    quint64 m_generation = 0;
};

Q_DECLARE_METATYPE(TransfersProvider::Task)
