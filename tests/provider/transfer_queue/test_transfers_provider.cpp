/*
 * Runs the process-wide transfer queue through uploads, downloads, pauses, resumes, restarts and
 * sign-outs against local doubles of the platform, the object store and the drive. A test builds
 * tasks, hands them to the queue or loads them as a stored list, and compares the task objects,
 * the requests the doubles recorded and the list written to storage. The queue, GlobalData and the
 * doubles outlive a single test, so init() puts them back to a known state and cleanup() lifts the
 * faults a test has set. A resume hands back nothing to wait on, so its outcome is polled with the
 * QTRY macros.
 */
#include "DriveAuthEndpoint.h"
#include "DriveDouble.h"
#include "MemoryPreferences.h"
#include "MessageCapture.h"
#include "ObjectStoreDouble.h"
#include "OrderPicturesEndpoint.h"
#include "PictureFixtures.h"
#include "PlatformDouble.h"
#include "SuiteMain.h"
#include "TestDrive.h"
#include "TestObjectStore.h"
#include "TestPlatform.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "Waits.h"
#include "pages/transferList/TransferTaskModel.h"
#include "provider/TransfersProvider.h"
#include "services/core/Clock.h"
#include "services/core/GlobalData.h"
#include "services/core/LoggerManager.h"
#include "services/core/Logout.h"
#include "services/core/Storage.h"
#include "services/core/TokenService.h"
#include "services/drive/BaiduDiskManager.h"
#include "services/drive/DriveHooks.h"
#include "services/drive/SessionLoads.h"
#include "services/order/OrderPicManage.h"
#include "services/transfer/ConstantTransferList.h"
#include "services/transfer/RecordedOriginals.h"
#include "services/upload/ImageUploader.h"
#include "services/upload/OSSUploadService.h"
#include "services/upload/PictureCompressor.h"
#include "widgets/overlay/OverlayHost.h"
#include "widgets/overlay/Toast.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using Json = nlohmann::ordered_json;
using Task = TransfersProvider::Task;

namespace {
// The token init() registers with the drive double and gives to order 31. A test that wants the
// drive to refuse an upload puts another token in the order's place.
const QString DriveToken = QStringLiteral("121.queue-drive-token");
// One key for both sides: it is set in the environment as KOLVANE_CONFIG_KEY and handed to
// OrderPicturesEndpoint::install(), so a change has to reach both.
const QByteArray ConfigKey = QByteArrayLiteral("0123456789abcdef0123456789abcdef");

// Builds the platform's answer to the space request. The whole amount is put under the order files
// and the content files stay at 0, so the parts add up to the total.
Json usage(qint64 total)
{
    Json data = Json::object();
    data["contentFileSize"] = 0;
    data["orderFileSize"] = total;
    data["spaceDetail"] = Json::array();
    data["totalSpaceSize"] = total;
    data["monthCloudExpense"] = 0;
    return PlatformDouble::envelope(0, data);
}

// Builds an upload of a local file to the object store. The local path serves as source, save path
// and asset id at once. Tests that need a download start from this too, then turn isUpload off and
// set a save path of their own.
Task upload(const QString& id, const QString& path, qint64 orderId = 7, qint64 status = TransfersModel::Waiting)
{
    auto task = std::make_shared<TransfersModel>();
    task->id = id;
    task->orderId = orderId;
    task->title = QFileInfo(path).fileName();
    task->path = path;
    task->savePath = path;
    task->status = status;
    // Read from the disk at this moment, so the file has to be written before the task is built.
    // For a path that is no local file, such as a missing picture or a web address, QFileInfo
    // gives 0.
    task->imgSize = QFileInfo(path).size();
    task->modifyTime = 1700000000;
    task->isUpload = true;
    task->assetId = path;
    return task;
}

// Turns an upload into one for the drive. The order is fixed at 31 because that is the order
// init() gives drive access to, and the folder name becomes part of the path on the drive. With
// refined set the picture goes to the 已精修 folder, without it to 未处理原图.
Task driveUpload(const QString& id, const QString& path, bool refined = true)
{
    Task task = upload(id, path, 31);
    task->isBaiduDisk = true;
    BaiduTransferTask drive;
    drive.accessToken = DriveToken;
    drive.orderDirName = QStringLiteral("31_小李");
    drive.isRefinedPic = refined;
    task->baiduTask = drive;
    return task;
}

// Keeps the order of the list, so comparing the result checks the sequence of the tasks as well as
// which ones are there.
QStringList ids(const QList<Task>& tasks)
{
    QStringList out;
    for (const Task& t : tasks)
        out.append(t->id);
    return out;
}

// Searches the whole widget tree below the host. A dismissed toast can still be a child of the
// page, so it is left out of the count.
QList<Toast*> toastsOn(QWidget* host)
{
    QList<Toast*> shown;
    for (Toast* toast : host->findChildren<Toast*>()) {
        if (!toast->isDismissed())
            shown.append(toast);
    }
    return shown;
}
} // namespace

// The transfer queue's runs against the platform, object-store and drive doubles.
class TestTransfersProvider : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPluginHost> m_host;
    MemoryPreferences m_preferences;
    PlatformDouble m_platform { QStringLiteral("salt-queue") };
    ObjectStoreDouble m_store;
    DriveDouble m_drive;
    QTemporaryDir m_dir;
    std::unique_ptr<QWidget> m_page;
    // The time the queue is told it is. The function init() gives to Clock reads this member at
    // each call, so assigning to it moves the time at once, without waiting.
    QDateTime m_now;
    // The drive access the platform hands out for each order.
    std::shared_ptr<OrderPicturesEndpoint::Book> m_orderDrives;

    // The queue is a single object for the process. Its tasks, its controllers and the time of its
    // last space check would pass from one test to the next if init() did not reset it.
    TransfersProvider& queue() { return TransfersProvider::instance(); }
    // The same object as a pointer, the form connect() and disconnect() take.
    TransfersProvider* queueObject() { return &TransfersProvider::instance(); }

    // Writes a PNG and gives back its path. The folder lasts as long as the class, so two tests or
    // data rows that use one name share one path. The size matters to the drive tests: the ones
    // that need a separate compressed copy ask for 1400 by 1100.
    QString picture(const QString& name, QSize size = QSize(64, 48))
    {
        return fixtures::write(m_dir.filePath(name), fixtures::picture(size, "png"));
    }

    // A file of `size` bytes that is no picture: the drive takes any file.
    QString bytesFile(const QString& name, qint64 size)
    {
        // Left uninitialised because the loop sets each byte. The value depends on the position
        // alone, so the same size gives the same content: bytes 0, 1 and 2 are 0, 131 and 6 (262
        // cut to eight bits), and byte 4096 is 1, as the pattern moves on by one with each 4096
        // bytes.
        QByteArray bytes(size, Qt::Uninitialized);
        for (qint64 i = 0; i < size; ++i)
            bytes[i] = static_cast<char>((i * 131 + i / 4096) & 0xff);
        return fixtures::write(m_dir.filePath(name), bytes);
    }

    // The creates of files (not folders) the drive was sent.
    int fileCreates() const
    {
        // Folder creates go out under the same method with another isdir value, so counting the
        // method alone would give too many. A drive upload stores an original and a copy, so one
        // finished picture counts as 2 here and three pictures as 6.
        int count = 0;
        for (const RecordedRequest& r : m_drive.acceptedWith(QStringLiteral("create"))) {
            if (DriveDouble::formValue(r.body, QStringLiteral("isdir")) == QStringLiteral("0"))
                ++count;
        }
        return count;
    }

private Q_SLOTS:
    // Runs once for the class. A failed check here makes Qt Test skip the test functions, so none
    // of them runs against an endpoint that was not put in place. The page is shared by the tests
    // too, which is why init() has to clear it of toasts.
    void initTestCase()
    {
        QString error;
        qputenv("KOLVANE_CONFIG_KEY", ConfigKey);
        QVERIFY2(useTestPlatform(m_platform, &error), qPrintable(error));
        m_orderDrives = OrderPicturesEndpoint::install(m_platform, ConfigKey);
        QVERIFY2(useTestObjectStore(m_store, &error), qPrintable(error));
        QVERIFY2(useTestDrive(m_drive, &error), qPrintable(error));
        m_host = TestPluginHost::withStorage(&m_preferences, QStringLiteral("kolvanedisk-tst-transfers-queue"));
        m_page = std::make_unique<QWidget>();
        m_page->resize(800, 600);
        m_page->show();
    }

    // Qt Test calls this before each test function and again before each data row, so rows do not
    // see each other's tasks, requests or flags. Whatever a test changes in the shared objects
    // needs to be set back here or in cleanup().
    void init()
    {
        queue().resetForTest();
        GlobalData::resetForTest();
        GlobalData::userId = 10001;
        MyUserInfoData profile;
        // Together with the default usage of 1000 this leaves 9,999,000 bytes, plenty for the
        // small pictures. Tests of a full space answer 9,999,990 instead, which leaves 10 bytes,
        // less than any PNG takes.
        profile.cloudSpaceQuota = 10'000'000;
        GlobalData::myUserInfo = profile;
        OSSUploadService::resetForTest();
        m_platform.clearRecords();
        m_platform.reply("GET", DriveAuthEndpoint::SpacePath, usage(1000));
        m_platform.reply("POST", OrderPicManage::OriginalPicPath, PlatformDouble::envelope(0, 57));
        m_store.clear();
        m_store.serveCredentials(m_platform);
        m_drive.addAccount(DriveToken);
        m_drive.clearRecords();
        // Order 31 (the drive uploads' order) keeps its pictures on DriveToken's drive.
        m_orderDrives->orders.clear();
        m_orderDrives->orders[31].sellerDriveToken = DriveToken;
        m_now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
        // The time stands still while a test runs, so two runs in one test fall into the same
        // minute unless the test moves m_now itself.
        Clock::setForTest([this] { return m_now; });
        runTask(TokenService::setData(QStringLiteral("tok-queue")));
        // Both the stored value and the state held in the process are dropped. With one of them
        // left, a test could find what an earlier one had put there.
        runTask(Storage::remove(RecordedOriginals::Key));
        RecordedOriginals::resetForTest();
        // The page lives on between tests, so a toast left by an earlier one would be counted by
        // toastsOn(). findChildren() returns a list of its own, which makes deleting while looping
        // possible.
        for (Toast* toast : m_page->findChildren<Toast*>())
            delete toast;
    }

    // Runs after a failed test as well. A failing check returns from the test function at once, so
    // a fault that the test meant to lift at its end would otherwise stay in force for the next
    // one.
    void cleanup()
    {
        Clock::setForTest({});
        m_drive.refuseMethod({});
        m_drive.loseRepliesOf({});
        m_drive.delayRepliesOf({}, 0);
        m_drive.failPart(-1);
        m_drive.setPartDelay(0);
        // The request handlers capture local variables of their test by reference. One left
        // connected after an early return would write to variables that are gone as soon as the
        // next request comes in.
        disconnect(&m_drive.server(), &SandboxServer::requestReceived, this, nullptr);
        Logout::endTransfers = nullptr;
        OverlayHost::resetForTest();
        // A test that needs the drive's picture hooks calls DriveHooks::install() itself.
        // Unsetting both here keeps that choice from reaching the tests after it.
        BaiduDiskManager::compressImage = nullptr;
        BaiduDiskManager::addWatermark = nullptr;
    }

    void cleanupTestCase()
    {
        // The queue is emptied while the plugin host is still there. The host goes last, by hand:
        // it was handed the address of m_preferences but is declared before it, so plain member
        // destruction would end the preferences first.
        queue().resetForTest();
        runTask(TokenService::clearData());
        m_page.reset();
        m_host.reset();
    }

    // The tasks are given as a, b, c and taken from the end, so they finish as c, b, a. Each has
    // an order of its own (11, 12, 13) to show which one the callback for the whole run is given:
    // 11, the order of the first task given, which is the last to run.
    void threeWaitingUploadsRunFromTheLastToTheFirst()
    {
        const QList<Task> tasks { upload("a", picture("a.png"), 11), upload("b", picture("b.png"), 12),
            upload("c", picture("c.png"), 13) };
        QStringList eachDone;
        QList<qint64> allDone;
        QList<qint64> statusAtCallback;
        QList<TransfersProvider::UploadResult> results;
        runTask(queue().startUploadTask(
            tasks, m_page.get(),
            [&allDone](qint64 orderId) -> QCoro::Task<> {
                allDone.append(orderId);
                co_return;
            },
            [&eachDone, &results, &statusAtCallback, &tasks](TransfersProvider::UploadResult result) -> QCoro::Task<> {
                eachDone.append(result.task->id);
                statusAtCallback.append(result.task->status);
                results.append(result);
                // The queue waits for this callback before the next task.
                co_await QCoro::sleepFor(std::chrono::milliseconds(20));
                // Looks for another running task after the wait of 20 ms. If the queue had gone on
                // without waiting for the callback, a -1 would join the list and the comparison
                // with three 3s would fail.
                for (const Task& t : tasks) {
                    if (t != result.task && t->status == TransfersModel::Running)
                        statusAtCallback.append(-1);
                }
            }));
        // 3 is the value of Done, so the status is already final when the callback is told of the
        // task.
        QCOMPARE(statusAtCallback, (QList<qint64> { 3, 3, 3 }));
        QCOMPARE(eachDone, (QStringList { "c", "b", "a" }));
        QCOMPARE(allDone, (QList<qint64> { 11 }));
        for (const TransfersProvider::UploadResult& r : results) {
            QVERIFY(r.uploadKolvaneRes);
            QVERIFY(!r.uploadBaiduRes);
            QCOMPARE(r.orderId, r.task->orderId);
        }
        // The same objects, all done, the finished ones gathered at the end in the order they finished.
        QCOMPARE(ids(queue().tasks()), (QStringList { "c", "b", "a" }));
        for (const Task& t : tasks) {
            QVERIFY(queue().tasks().contains(t));
            QCOMPARE(t->status, qint64(TransfersModel::Done));
        }
        // Each upload puts a pair of objects into the store, so three tasks make six.
        QCOMPARE(m_store.acceptedPuts().size(), 6);
    }

    void tasksHandedInRunningDoneOrPausedAreSkipped_data()
    {
        QTest::addColumn<qint64>("status");
        QTest::addColumn<bool>("runs");
        QTest::newRow("waiting") << qint64(1) << true;
        QTest::newRow("running") << qint64(2) << false;
        QTest::newRow("done") << qint64(3) << false;
        QTest::newRow("paused") << qint64(4) << false;
        QTest::newRow("failed") << qint64(5) << true;
    }

    // A skipped task still joins the queue's list and keeps the status it came with, and the
    // callback for the whole run is still called once although nothing ran. The callback for a
    // single task is called just for the waiting and the failed row.
    void tasksHandedInRunningDoneOrPausedAreSkipped()
    {
        QFETCH(qint64, status);
        QFETCH(bool, runs);
        const Task task = upload("x", picture("x.png"), 7, status);
        int eachDone = 0;
        int allDone = 0;
        runTask(queue().startUploadTask(
            { task }, m_page.get(),
            [&allDone](qint64) -> QCoro::Task<> {
                ++allDone;
                co_return;
            },
            [&eachDone](TransfersProvider::UploadResult) -> QCoro::Task<> {
                ++eachDone;
                co_return;
            }));
        QCOMPARE(queue().tasks(), (QList<Task> { task }));
        QCOMPARE(eachDone, runs ? 1 : 0);
        QCOMPARE(allDone, 1);
        QCOMPARE(task->status, runs ? qint64(TransfersModel::Done) : status);
        // Only a task that ran has a controller.
        QCOMPARE(queue().getTaskController("x") != nullptr, runs);
    }

    // The file of the middle task does not exist. The order of work is c, gone, a, so the failure
    // falls between two good uploads: the callback for a single task leaves it out, and the one
    // for the whole run still comes.
    void aFailureSetsItsStatusAndTheRunGoesOn()
    {
        const QList<Task> tasks { upload("a", picture("a.png")), upload("gone", m_dir.filePath("gone.png")),
            upload("c", picture("c.png")) };
        QStringList eachDone;
        bool allDone = false;
        runTask(queue().startUploadTask(
            tasks, m_page.get(),
            [&allDone](qint64) -> QCoro::Task<> {
                allDone = true;
                co_return;
            },
            [&eachDone](TransfersProvider::UploadResult r) -> QCoro::Task<> {
                eachDone.append(r.task->id);
                co_return;
            }));
        QCOMPARE(eachDone, (QStringList { "c", "a" }));
        QVERIFY(allDone);
        QCOMPARE(tasks[1]->status, qint64(TransfersModel::Failed));
        QCOMPARE(tasks[0]->status, qint64(TransfersModel::Done));
    }

    // With 9,999,990 of 10,000,000 bytes used, the first check finds no room. It pauses both
    // tasks, including the one whose turn had not come, and leaves the finished one alone.
    void aFullSpacePausesTheUploadsAndSaysSo()
    {
        m_platform.reply("GET", DriveAuthEndpoint::SpacePath, usage(9'999'990));
        const Task finished = upload("old", picture("old.png"), 7, TransfersModel::Done);
        // Put on the list so that the pause has a finished upload to pass over.
        queue().updateData(finished);
        const QList<Task> tasks { upload("a", picture("a.png")), upload("b", picture("b.png")) };
        bool allDone = false;
        int eachDone = 0;
        runTask(queue().startUploadTask(
            tasks, m_page.get(),
            [&allDone](qint64) -> QCoro::Task<> {
                allDone = true;
                co_return;
            },
            [&eachDone](TransfersProvider::UploadResult) -> QCoro::Task<> {
                ++eachDone;
                co_return;
            }));
        QVERIFY(allDone);
        QCOMPARE(eachDone, 0);
        QVERIFY(GlobalData::isCloudSpaceFull);
        QCOMPARE(tasks[0]->status, qint64(TransfersModel::Paused));
        QCOMPARE(tasks[1]->status, qint64(TransfersModel::Paused));
        QCOMPARE(finished->status, qint64(TransfersModel::Done));
        QVERIFY(m_store.acceptedPuts().isEmpty());
        // One request for two uploads: the first answer settles it for both.
        QCOMPARE(m_platform.acceptedTo(DriveAuthEndpoint::SpacePath).size(), 1);
        // Polled with the event loop running, so the toast may come up after the run has ended.
        QTRY_COMPARE(toastsOn(m_page.get()).size(), 1);
        QCOMPARE(toastsOn(m_page.get()).first()->text(), TransfersProvider::SpaceFullText);
        QCOMPARE(toastsOn(m_page.get()).first()->kind(), Toast::Kind::Error);

        // Later object-store uploads of the run pause at once, without asking again.
        const Task later = upload("later", picture("later.png"));
        runTask(queue().startUploadTask({ later }, m_page.get()));
        QCOMPARE(later->status, qint64(TransfersModel::Paused));
        QCOMPARE(m_platform.acceptedTo(DriveAuthEndpoint::SpacePath).size(), 1);
    }

    // An overdue account is paused by the flag alone, before the space is looked at. The usage
    // answer from init() would have left room, so the pause cannot come from there.
    void anOverdueAccountPausesWithoutAsking()
    {
        GlobalData::isOverdue = true;
        const Task task = upload("a", picture("a.png"));
        runTask(queue().startUploadTask({ task }, m_page.get()));
        QCOMPARE(task->status, qint64(TransfersModel::Paused));
        QVERIFY(m_platform.acceptedTo(DriveAuthEndpoint::SpacePath).isEmpty());
    }

    // The rows sit on both sides of the limit: after exactly 60 seconds the earlier answer still
    // counts, and after 61 the platform is asked again.
    void theUsageIsAskedAtMostOnceAMinute_data()
    {
        QTest::addColumn<int>("secondsLater");
        QTest::addColumn<int>("fetches");
        QTest::newRow("10 s") << 10 << 1;
        QTest::newRow("60 s") << 60 << 1;
        QTest::newRow("61 s") << 61 << 2;
    }

    void theUsageIsAskedAtMostOnceAMinute()
    {
        QFETCH(int, secondsLater);
        QFETCH(int, fetches);
        runTask(queue().startUploadTask({ upload("a", picture("a.png")) }, m_page.get()));
        m_now = m_now.addSecs(secondsLater);
        runTask(queue().startUploadTask({ upload("b", picture("b.png")) }, m_page.get()));
        QCOMPARE(m_platform.acceptedTo(DriveAuthEndpoint::SpacePath).size(), fetches);
        // The time kept is that of the last real request. With 61 seconds it is the present time,
        // as the second run asked again. With 10 seconds the clock shows 1,800,000,010 and the
        // expected value is 1,800,000,000, the time of the first run.
        QCOMPARE(queue().lastQuotaCheck(), m_now.toSecsSinceEpoch() - (fetches == 2 ? 0 : secondsLater));
    }

    // A usage that cannot be read does not hold an upload back. The platform answers with code 1
    // and no data, the picture still goes up, and the space is not marked as full.
    void aFailedUsageFetchLetsTheUploadGo()
    {
        m_platform.reply("GET", DriveAuthEndpoint::SpacePath, PlatformDouble::envelope(1, nullptr, "稍后再试"));
        const Task task = upload("a", picture("a.png"));
        runTask(queue().startUploadTask({ task }, m_page.get()));
        QCOMPARE(task->status, qint64(TransfersModel::Done));
        QVERIFY(!GlobalData::isCloudSpaceFull);
    }

    // Follows a refined picture into its order's folder on the drive. The callback gets the
    // drive's file in uploadBaiduRes, the field that stays empty for an object-store upload.
    void aDriveUploadGoesToTheOrderFolder()
    {
        const Task task = driveUpload("d", picture("d.png", QSize(300, 200)));
        std::shared_ptr<BaiduImageFile> picture;
        QList<qint64> progress;
        // While a drive upload runs, its progress is counted in hundredths: imgSize becomes 100
        // and imgSent the share that went. Changes that still carry the file's size in bytes are
        // passed over, as their numbers are on another scale.
        connect(&queue(), &TransfersProvider::taskChanged, this, [&progress](const Task& t) {
            if (t->imgSize == 100)
                progress.append(t->imgSent);
        });
        runTask(queue().startUploadTask(
            { task }, m_page.get(), {}, [&picture](TransfersProvider::UploadResult r) -> QCoro::Task<> {
                picture = r.uploadBaiduRes;
                co_return;
            }));
        disconnect(&queue(), &TransfersProvider::taskChanged, this, nullptr);
        QVERIFY(picture);
        QCOMPARE(task->status, qint64(TransfersModel::Done));
        QVERIFY(picture->file.path.startsWith("/apps/Ostrela/31_小李/"));
        QVERIFY(picture->file.path.contains(QStringLiteral("已精修")));
        QVERIFY(!progress.isEmpty());
        QCOMPARE(progress.constLast(), 100);
        // The platform's space is for the object store, so a drive upload does not ask for it.
        QVERIFY(m_platform.acceptedTo(DriveAuthEndpoint::SpacePath).isEmpty());
    }

    void aPlainDownloadIsSavedAndSkippedOnesGetAController()
    {
        const QByteArray body = fixtures::picture(QSize(40, 30), "png");
        m_store.putObject(QStringLiteral("pics/a.png"), body, "image/png");
        // Builds a download from the object store to a file of its own in m_dir, named after the
        // id, so the two tasks share a source but not a destination.
        auto download = [this](const QString& id, qint64 status) {
            auto t = std::make_shared<TransfersModel>();
            t->id = id;
            t->orderId = 9;
            t->title = QStringLiteral("a.png");
            t->path = QStringLiteral("https://") + m_store.bucketHost() + QStringLiteral("/pics/a.png");
            t->savePath = m_dir.filePath(id + QStringLiteral(".png"));
            t->status = status;
            t->imgSize = 1;
            t->modifyTime = 1700000000;
            return t;
        };
        const Task fetched = download("fetched", TransfersModel::Waiting);
        const Task skipped = download("skipped", TransfersModel::Done);
        QStringList eachDone;
        runTask(queue().startDownloadTask({ fetched, skipped }, {}, [&eachDone](Task t) -> QCoro::Task<> {
            eachDone.append(t->id);
            co_return;
        }));
        // The download already marked as done is passed over and its callback is not called.
        QCOMPARE(eachDone, (QStringList { "fetched" }));
        QCOMPARE(fetched->status, qint64(TransfersModel::Done));
        QVERIFY(QFileInfo::exists(fetched->savePath));
        // This differs from uploads, where a task that is skipped gets no controller.
        QVERIFY(queue().getTaskController("skipped"));
    }

    // 移除任务 on a task waiting its turn, or on one already running: it is
    // never carried out. Nothing of it reaches the drive, the page's record
    // or the disk, and its row never comes back; the other task goes on.
    void aRemovedTaskIsNeverCarriedOut_data()
    {
        QTest::addColumn<bool>("isUpload");
        QTest::addColumn<bool>("whileRunning");
        QTest::newRow("waiting upload") << true << false;
        QTest::newRow("running upload") << true << true;
        QTest::newRow("waiting download") << false << false;
        QTest::newRow("running download") << false << true;
    }
    // The removal is asked for from inside the queue's own signal, at the moment the first task
    // turns to running. The order of the two tasks decides what that hits: with "removed" last it
    // is the running task itself, with "kept" last the other one is still waiting.
    void aRemovedTaskIsNeverCarriedOut()
    {
        QFETCH(bool, isUpload);
        QFETCH(bool, whileRunning);
        // A folder for this test alone, so the listing at the end shows its downloads and nothing
        // from other tests.
        QTemporaryDir saved;
        const QString folder = QStringLiteral("/apps/Ostrela/31_小李/原图/未处理原图/");
        // Makes either an original for the drive, with a picture on the disk, or a download whose
        // source is put into the object store first. The download starts from upload(), so its
        // direction and save path are changed afterwards.
        const auto make = [&](const QString& id) -> Task {
            if (isUpload)
                return driveUpload(id, picture(id + QStringLiteral(".png"), QSize(300, 200)), false);
            m_store.putObject(QStringLiteral("pics/") + id + QStringLiteral(".png"),
                fixtures::picture(QSize(40, 30), "png"), "image/png");
            Task task = upload(id,
                QStringLiteral("https://") + m_store.bucketHost() + QStringLiteral("/pics/") + id
                    + QStringLiteral(".png"));
            task->isUpload = false;
            task->savePath = saved.filePath(id + QStringLiteral(".png"));
            return task;
        };
        const Task removed = make(QStringLiteral("removed"));
        const Task kept = make(QStringLiteral("kept"));
        // The run takes the last task given first.
        const QList<Task> given = whileRunning ? QList<Task> { kept, removed } : QList<Task> { removed, kept };
        const Task first = given.last();
        bool asked = false;
        connect(queueObject(), &TransfersProvider::taskChanged, this, [&](const Task& changed) {
            // The signal also comes for progress and for the other task. The flag makes the
            // removal happen once, at the first change to running.
            if (asked || changed != first || changed->status != TransfersModel::Running)
                return;
            asked = true;
            queue().removeTasksById(QStringLiteral("removed"));
        });
        QStringList eachDone;
        if (isUpload) {
            runTask(queue().startUploadTask(
                given, m_page.get(), {}, [&eachDone](TransfersProvider::UploadResult r) -> QCoro::Task<> {
                    eachDone.append(r.task->id);
                    co_return;
                }));
        } else {
            runTask(queue().startDownloadTask(given, {}, [&eachDone](Task t) -> QCoro::Task<> {
                eachDone.append(t->id);
                co_return;
            }));
        }
        disconnect(queueObject(), &TransfersProvider::taskChanged, this, nullptr);
        QVERIFY(asked);
        QCOMPARE(eachDone, QStringList { "kept" });
        QCOMPARE(kept->status, qint64(TransfersModel::Done));
        QCOMPARE(ids(queue().tasks()), QStringList { "kept" });
        if (isUpload) {
            QVERIFY(m_drive.node(DriveToken, folder + QStringLiteral("kept.png")));
            QVERIFY(!m_drive.node(DriveToken, folder + QStringLiteral("removed.png")));
        } else {
            QVERIFY(QFileInfo::exists(kept->savePath));
            // Hidden files are listed too, so a partly written file of the removed download would
            // show up here.
            QCOMPARE(QDir(saved.path()).entryList(QDir::Files | QDir::Hidden), QStringList { "kept.png" });
        }
        // Writes out what is still waiting to be stored, so the list read next is the final one.
        runTask(queue().flush());
        const auto stored = ConstantTransferList::getData(GlobalData::userId);
        QVERIFY(stored);
        QCOMPARE(stored->size(), 1);
        QCOMPARE(stored->first().id, QStringLiteral("kept"));
    }

    // A task is known by its id and its order together. The list starts as a, b, c; a complete
    // record moves to the end and any other change leaves the order as it is.
    void updateDataMergesAndMovesFinishedTasksToTheEnd()
    {
        const Task a = upload("a", picture("a.png"));
        const Task b = upload("b", picture("b.png"));
        const Task c = upload("c", picture("c.png"));
        for (const Task& t : { a, b, c })
            queue().updateData(t);
        QCOMPARE(ids(queue().tasks()), (QStringList { "a", "b", "c" }));

        // Progress stays in place.
        a->imgSent = 1;
        a->status = TransfersModel::Running;
        queue().updateData(a);
        QCOMPARE(ids(queue().tasks()), (QStringList { "a", "b", "c" }));

        // A distinct record of the same task carries the values over; complete, it takes the element's place at the
        // end.
        auto copy = std::make_shared<TransfersModel>(*a);
        copy->status = TransfersModel::Done;
        copy->imgSent = copy->imgSize;
        queue().updateData(copy);
        QCOMPARE(ids(queue().tasks()), (QStringList { "b", "c", "a" }));
        QCOMPARE(queue().tasks().last(), copy);
        QCOMPARE(a->status, qint64(TransfersModel::Done));

        // Complete and already last: stays; another complete one goes after it.
        queue().updateData(copy);
        QCOMPARE(ids(queue().tasks()), (QStringList { "b", "c", "a" }));
        // The status of b is still waiting, and it moves all the same: having sent as much as its
        // size is enough to count as complete. The list goes from b, c, a to c, a, b.
        b->imgSent = b->imgSize;
        queue().updateData(b);
        QCOMPARE(ids(queue().tasks()), (QStringList { "c", "a", "b" }));

        // Same id but another order: a task of its own.
        const Task other = upload("c", c->path, 99);
        queue().updateData(other);
        QCOMPARE(queue().tasks().size(), 4);
    }

    // Pausing reaches a failed upload as well as a waiting one. The finished upload and the
    // waiting download keep their status.
    void pauseTouchesOnlyUnfinishedUploads()
    {
        const Task done = upload("done", picture("a.png"), 7, TransfersModel::Done);
        const Task waiting = upload("waiting", picture("b.png"));
        const Task failed = upload("failed", picture("c.png"), 7, TransfersModel::Failed);
        // Copied from the waiting upload and given another id, so it gets a row of its own and
        // differs from that upload just in its direction.
        auto download = std::make_shared<TransfersModel>(*waiting);
        download->id = QStringLiteral("down");
        download->isUpload = false;
        for (const Task& t : { done, waiting, failed, download })
            queue().updateData(t);
        queue().pauseTask();
        QCOMPARE(done->status, qint64(TransfersModel::Done));
        QCOMPARE(waiting->status, qint64(TransfersModel::Paused));
        QCOMPARE(failed->status, qint64(TransfersModel::Paused));
        QCOMPARE(download->status, qint64(TransfersModel::Waiting));
    }

    // An object-store upload can be resumed when the queue still has its controller. One loaded
    // from storage has none and stays paused; one that this run paused for lack of space goes on.
    void resumeNeedsAControllerOfThisRun()
    {
        // A task read back from the store: shown, never run again.
        TransfersModel stored = *upload("stored", picture("s.png"), 7, TransfersModel::Paused);
        queue().setFileList({ stored });
        queue().resumeTaskById("stored");
        QCOMPARE(queue().tasks().first()->status, qint64(TransfersModel::Paused));

        // Paused by a full space in this run, resumed once there is room again.
        m_platform.reply("GET", DriveAuthEndpoint::SpacePath, usage(9'999'990));
        const Task task = upload("again", picture("again.png"));
        runTask(queue().startUploadTask({ task }, m_page.get()));
        QCOMPARE(task->status, qint64(TransfersModel::Paused));
        m_platform.reply("GET", DriveAuthEndpoint::SpacePath, usage(1000));
        // The checks follow the call without any wait, so the first change has to be signalled
        // before resumeTaskById() returns.
        QSignalSpy changes(&queue(), &TransfersProvider::taskChanged);
        queue().resumeTaskById("again");
        QVERIFY(changes.size() >= 1);
        QCOMPARE(changes.first().first().value<Task>(), task);
        QVERIFY(queue().getTaskController("again"));
        QVERIFY(!queue().getTaskController("again")->isPaused);
        // The upload itself goes on after the call, so its end is polled for up to 20 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(task->status, qint64(TransfersModel::Done), 20000);
    }

    // A running status in storage means that the process ended in the middle of the transfer.
    // Nothing carries that task on, so loading the list turns it into failed, and a finished one
    // stays finished.
    void storedTasksThatWereRunningComeBackAsFailed()
    {
        TransfersModel running = *upload("r", picture("r.png"), 7, TransfersModel::Running);
        TransfersModel done = *upload("d", picture("d.png"), 7, TransfersModel::Done);
        queue().setFileList({ running, done });
        QCOMPARE(queue().tasks().at(0)->status, qint64(TransfersModel::Failed));
        QCOMPARE(queue().tasks().at(1)->status, qint64(TransfersModel::Done));
    }

    // The drive's last step fails after every byte went: the task never
    // reads as finished, neither while it runs, nor stored, nor on the list.
    void aFailedLastDriveStepIsNeverShownAsFinished_data()
    {
        QTest::addColumn<bool>("isUpload");
        QTest::addColumn<QString>("refused");
        QTest::newRow("upload, create refused") << true << "create";
        QTest::newRow("download, metadata refused") << false << "filemetas";
    }

    // Lets all the bytes through and has the drive refuse the method that completes the transfer:
    // create for an upload, filemetas for a download. It then looks at what was signalled, what
    // was stored at that moment and what is left at the end.
    void aFailedLastDriveStepIsNeverShownAsFinished()
    {
        QFETCH(bool, isUpload);
        QFETCH(QString, refused);
        Task task;
        if (isUpload) {
            task = driveUpload("last", picture("last.png", QSize(300, 200)));
        } else {
            // The file is put on the drive first and its fsId taken from there, so the metadata
            // request names a file that exists and fails for the refusal alone.
            const QString drivePath = QStringLiteral("/apps/Ostrela/31_小李/原图/未精修/last.png");
            QVERIFY(m_drive.putFile(DriveToken, drivePath, fixtures::picture(QSize(30, 20), "png")));
            DriveFileEntry entry;
            entry.fsId = m_drive.node(DriveToken, drivePath)->fsId;
            entry.path = drivePath;
            entry.serverFilename = drivePath.section('/', -1);
            // Borrows the drive fields of an upload, then turns the task into a download with the
            // drive's file entry and a local save path.
            task = driveUpload("last", drivePath);
            task->isUpload = false;
            task->savePath = m_dir.filePath("last-saved.png");
            task->baiduTask->file = entry;
        }
        m_drive.refuseMethod(refused);
        // What the list held when the last step was asked for: a kill then
        // must leave no finished task behind.
        std::optional<TransfersModel> storedAtLastStep;
        connect(&m_drive.server(), &SandboxServer::requestReceived, this,
            [&storedAtLastStep, refused](const RecordedRequest& request) {
                // Folder creates use the same method as file creates and are not the last step, so
                // requests with isdir set to 1 are passed over.
                if (request.queryValues(QStringLiteral("method")).value(0) != refused
                    || DriveDouble::formValue(request.body, QStringLiteral("isdir")) == QStringLiteral("1"))
                    return;
                // Reads the stored list while the drive is receiving the request, which is what a
                // new process would find if this one ended right then. A later matching request
                // replaces the earlier reading.
                if (const auto stored = ConstantTransferList::getData(); stored && !stored->isEmpty())
                    storedAtLastStep = stored->constLast();
            });
        QList<qint64> shownStatus;
        QStringList shownWords;
        // Collects the status and the words the list would show at each change, since the text is
        // made from the progress too and might read as finished before the status does.
        connect(&queue(), &TransfersProvider::taskChanged, this, [&](const Task& t) {
            shownStatus.append(t->status);
            shownWords.append(TransferTaskModel::statusText(*t));
        });
        if (isUpload)
            runTask(queue().startUploadTask({ task }, m_page.get()));
        else
            runTask(queue().startDownloadTask({ task }));
        disconnect(&queue(), &TransfersProvider::taskChanged, this, nullptr);
        disconnect(&m_drive.server(), &SandboxServer::requestReceived, this, nullptr);

        QCOMPARE(task->status, qint64(TransfersModel::Failed));
        QVERIFY(!shownStatus.contains(qint64(TransfersModel::Done)));
        const QString finished = isUpload ? QStringLiteral("已上传") : QStringLiteral("已下载");
        QVERIFY2(!shownWords.contains(finished), qPrintable(shownWords.join('|')));
        // Never full: a failure before any progress leaves 0 of 0.
        QVERIFY(task->imgSize == 0 || task->imgSent < task->imgSize);
        // It says so, with what truly went: every byte of the upload, none of the download.
        QCOMPARE(TransferTaskModel::statusText(*task),
            isUpload ? QStringLiteral("上传失败 99 % ") : QStringLiteral("下载失败 0 % "));
        // Shows that the request was seen with a list in storage, without which the next check
        // would have nothing to look at.
        QVERIFY(storedAtLastStep);
        QVERIFY(storedAtLastStep->status != TransfersModel::Done);
        runTask(queue().flush());
        const auto stored = ConstantTransferList::getData();
        QVERIFY(stored);
        QCOMPARE(stored->constLast().status, qint64(TransfersModel::Failed));
        // Read back by the next run, it still reads as failed.
        queue().setFileList(*stored);
        // Just the ending is compared: the text for a failure closes with its percentage, and the
        // words for a finished transfer do not.
        QCOMPARE(TransferTaskModel::statusText(*queue().tasks().constLast()).endsWith(QStringLiteral(" % ")), true);
    }

    // Resuming a space-full pause asks for the usage again: still full, it
    // pauses again; with room it runs and the pause is over for later uploads.
    void resumingASpaceFullPauseReadsTheUsageAgain()
    {
        m_platform.reply("GET", DriveAuthEndpoint::SpacePath, usage(9'999'990));
        const Task task = upload("full", picture("full.png"));
        runTask(queue().startUploadTask({ task }, m_page.get()));
        QCOMPARE(task->status, qint64(TransfersModel::Paused));
        QVERIFY(GlobalData::isCloudSpaceFull);

        queue().resumeTaskById("full");
        // Waiting for the second request comes first. The task was already paused before the
        // resume, so its status alone would not show that the space had been asked for again.
        QTRY_COMPARE(m_platform.acceptedTo(DriveAuthEndpoint::SpacePath).size(), 2);
        QTRY_COMPARE(task->status, qint64(TransfersModel::Paused));
        QVERIFY(GlobalData::isCloudSpaceFull);

        m_platform.reply("GET", DriveAuthEndpoint::SpacePath, usage(1000));
        queue().resumeTaskById("full");
        QTRY_COMPARE_WITH_TIMEOUT(task->status, qint64(TransfersModel::Done), 20000);
        // Three requests with the clock standing still: a resume asks again even within the minute
        // in which a new run would use the earlier answer.
        QCOMPARE(m_platform.acceptedTo(DriveAuthEndpoint::SpacePath).size(), 3);
        QVERIFY(!GlobalData::isCloudSpaceFull);
        // Shows that the flag is really down: a new upload goes through, where it would have been
        // paused at once while the space counted as full.
        const Task later = upload("later", picture("later.png"));
        runTask(queue().startUploadTask({ later }, m_page.get()));
        QCOMPARE(later->status, qint64(TransfersModel::Done));
    }

    // A task an earlier run left failed runs again from what was stored where
    // the transfer is its whole work; elsewhere it offers no resume.
    void aStoredFailedTaskRunsAgainWhereItCan_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("resumable");
        QTest::newRow("refined drive upload") << "refined" << true;
        QTest::newRow("plain download") << "download" << true;
        QTest::newRow("original drive upload") << "original" << true;
        QTest::newRow("object-store upload") << "store" << false;
        QTest::newRow("watermarked download") << "watermarked" << false;
    }

    // Loads one failed task as an earlier run would have left it, then checks that canResume() and
    // the resume itself agree. The kind decides how the task is built and where its result is
    // looked for.
    void aStoredFailedTaskRunsAgainWhereItCan()
    {
        QFETCH(QString, kind);
        QFETCH(bool, resumable);
        Task task;
        if (kind == "refined" || kind == "original") {
            task = driveUpload("old", picture("old.png", QSize(300, 200)), kind == "refined");
        } else if (kind == "store") {
            task = upload("old", picture("old.png"));
        } else {
            m_store.putObject(QStringLiteral("pics/old.png"), fixtures::picture(QSize(40, 30), "png"), "image/png");
            task = upload("old", QStringLiteral("https://") + m_store.bucketHost() + QStringLiteral("/pics/old.png"));
            task->isUpload = false;
            task->savePath = m_dir.filePath("old-saved.png");
            // The rows share m_dir, so a file saved by an earlier row is removed. Otherwise the
            // check for the saved file could pass on a leftover.
            QFile::remove(task->savePath);
            task->needWatermark = kind == "watermarked";
        }
        task->status = TransfersModel::Failed;
        // Stored by an earlier run: its token long dead; the order's drive access, read again, is what counts.
        if (task->baiduTask)
            task->baiduTask->accessToken = QStringLiteral("121.dead-token");
        GlobalData::baiduDiskAuthData.accessToken = DriveToken;
        queue().setFileList({ *task });
        // The queue works on its own object, not on the one built above, so the checks from here
        // on follow that one.
        const Task stored = queue().tasks().first();
        QCOMPARE(queue().canResume(*stored), resumable);
        queue().resumeTaskById("old");
        // Resuming such a task does nothing: it stays failed.
        if (!resumable) {
            QCOMPARE(stored->status, qint64(TransfersModel::Failed));
            return;
        }
        QTRY_COMPARE_WITH_TIMEOUT(stored->status, qint64(TransfersModel::Done), 20000);
        QCOMPARE(TransferTaskModel::statusText(*stored),
            kind == "download" ? QStringLiteral("已下载") : QStringLiteral("已上传"));
        if (kind == "download")
            QVERIFY(QFileInfo::exists(stored->savePath));
        else
            QVERIFY(m_drive.node(DriveToken,
                QStringLiteral("/apps/Ostrela/31_小李/原图/") + (kind == "refined" ? "已精修" : "未处理原图")
                    + QStringLiteral("/old.png")));
        // An original is recorded with its order, as its page would have; a refined picture has no record.
        QTRY_COMPARE(m_platform.acceptedTo(OrderPicManage::OriginalPicPath).size(), kind == "original" ? 1 : 0);
        // The record names the order, the file's name, its path on the drive and its width. The
        // task as stored here sets no width, yet the record carries the picture's 300.
        const QList<RecordedRequest> records = m_platform.acceptedTo(OrderPicManage::OriginalPicPath);
        if (kind == "original") {
            const Json body = Json::parse(records.first().body.toStdString());
            QCOMPARE(body["order_id"].get<qint64>(), 31);
            QCOMPARE(body["name"].get<std::string>(), std::string("old.png"));
            QCOMPARE(body["url"].get<std::string>(), std::string("/apps/Ostrela/31_小李/原图/未处理原图/old.png"));
            QCOMPARE(body["width"].get<qint64>(), 300);
        }
    }

    // A resumed upload of an earlier run that cannot go says so: its order's
    // drive access cannot be read (with that reason), or the drive refuses
    // it. The session's own drive access is never used in its place.
    void aResumedTaskThatFailsSaysSo_data()
    {
        QTest::addColumn<QString>("orderAccess");
        QTest::addColumn<QString>("toast");
        QTest::newRow("no drive access for the order")
            << QString() << QStringLiteral("上传失败：old.png（未获取到卖家百度网盘的授权信息）");
        QTest::newRow("refused access") << QStringLiteral("121.refused-token") << QStringLiteral("上传失败：old.png");
    }

    void aResumedTaskThatFailsSaysSo()
    {
        QFETCH(QString, orderAccess);
        QFETCH(QString, toast);
        // A resume is given an id and no page, unlike startUploadTask(), so the toast needs a root
        // widget to appear on.
        OverlayHost::setRoot(m_page.get());
        const Task task = driveUpload("old", picture("old.png", QSize(300, 200)));
        task->status = TransfersModel::Failed;
        queue().setFileList({ *task });
        m_orderDrives->orders[31].sellerDriveToken = orderAccess;
        // The signed-in account's own drive: not the order's.
        GlobalData::baiduDiskAuthData.accessToken = DriveToken;
        const Task stored = queue().tasks().first();
        QVERIFY(queue().canResume(*stored));
        queue().resumeTaskById("old");
        QTRY_COMPARE_WITH_TIMEOUT(stored->status, qint64(TransfersModel::Failed), 20000);
        // The status is failed before the resume as well, so it is the toast that shows the
        // attempt has come to its end.
        QTRY_COMPARE(toastsOn(m_page.get()).size(), 1);
        QCOMPARE(toastsOn(m_page.get()).first()->kind(), Toast::Kind::Error);
        QCOMPARE(toastsOn(m_page.get()).first()->text(), toast);
        // Neither the stored token nor the session's was sent in its place.
        QVERIFY(m_drive.accepted().isEmpty());
        // Without a token the task fails before anything is sent, so the drive has refused
        // nothing. With the unknown token there has to be at least one refused request.
        QCOMPARE(m_drive.rejected().isEmpty(), orderAccess.isEmpty());
    }

    // However an upload's pair came to be on the drive in part or in whole
    // (a half failed in this run; an earlier run whose create answer was
    // lost, or that ended after one half was stored), sending it again leaves
    // one copy of each half and sends only what is missing; an original is
    // then recorded with its order, once. The same holds for a picture picked
    // afresh after its failure, and for an original of an earlier run resumed
    // from the list.
    void aResumedUploadNeverStoresASecondCopy_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("refined");
        QTest::addColumn<QString>("there");
        QTest::addColumn<int>("sends");
        QTest::newRow("a half failed in this run") << "thisRun" << true << "original" << 1;
        QTest::newRow("an earlier run's pair arrived") << "earlierRun" << true << "both" << 0;
        QTest::newRow("an earlier run's original pair arrived") << "earlierRun" << false << "both" << 0;
        QTest::newRow("an earlier run stored the copy only") << "earlierRun" << false << "copy" << 1;
        QTest::newRow("picked afresh, the pair arrived before") << "picked" << false << "both" << 0;
        QTest::newRow("picked afresh, the copy arrived before") << "picked" << false << "copy" << 1;
    }

    // Brings the drive into the state the row asks for, sends the picture again and counts. There
    // are three ways back in: resuming a task of this run, resuming one loaded from storage, and
    // starting a new run with the same picture.
    void aResumedUploadNeverStoresASecondCopy()
    {
        QFETCH(QString, how);
        QFETCH(bool, refined);
        QFETCH(QString, there);
        QFETCH(int, sends);
        // Larger than 1080: the copy is a smaller picture of its own.
        DriveHooks::install();
        const QString local = picture("p1.png", QSize(1400, 1100));
        const QString folder = refined ? QStringLiteral("已精修") : QStringLiteral("未处理原图");
        // The two halves have the same name in two folders, 原图 for the original and 压缩 for the
        // copy.
        const QString original = QStringLiteral("/apps/Ostrela/31_小李/原图/") + folder;
        const QString copy = QStringLiteral("/apps/Ostrela/31_小李/压缩/") + folder;
        Task task = driveUpload("p1", local, refined);
        int recorded = 0;
        const TransfersProvider::UploadEachDone onEachDone
            = [&recorded](TransfersProvider::UploadResult) -> QCoro::Task<> {
            ++recorded;
            co_return;
        };
        if (how == "thisRun") {
            // Fails the first part of the file going to the 压缩 folder and no other, so the
            // original arrives and the copy does not.
            m_drive.failPart(0, QStringLiteral("/压缩/"));
            runTask(queue().startUploadTask({ task }, m_page.get(), {}, onEachDone));
            QCOMPARE(task->status, qint64(TransfersModel::Failed));
            QVERIFY(m_drive.node(DriveToken, original + QStringLiteral("/p1.png")));
            m_drive.failPart(-1);
        } else {
            // What an earlier upload of the picture left on the drive.
            QFile file(local);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            // The copy put on the drive is made with the same function the app uses for its
            // compressed pictures. A path other than the source shows that a separate, smaller
            // picture was written.
            const QString copyFile = runTask(ImageUploader::compressImage(local));
            QVERIFY(copyFile != local);
            QFile copied(copyFile);
            QVERIFY(copied.open(QIODevice::ReadOnly));
            QVERIFY(m_drive.putFile(DriveToken, copy + QStringLiteral("/p1.png"), copied.readAll()));
            if (there == "both")
                QVERIFY(m_drive.putFile(DriveToken, original + QStringLiteral("/p1.png"), bytes));
            if (how == "earlierRun") {
                task->status = TransfersModel::Failed;
                GlobalData::baiduDiskAuthData.accessToken = DriveToken;
                // Stands in for a new process: the queue is given the record and builds its own
                // object, which the test then follows in place of the first.
                queue().setFileList({ *task });
                task = queue().tasks().first();
            }
        }
        // From here on the counts cover the second attempt alone.
        m_drive.clearRecords();
        m_platform.clearRecords();
        if (how == "picked")
            runTask(queue().startUploadTask({ task }, m_page.get(), {}, onEachDone));
        else
            queue().resumeTaskById("p1");
        QTRY_COMPARE_WITH_TIMEOUT(task->status, qint64(TransfersModel::Done), 20000);
        QCOMPARE(m_drive.acceptedWith(QStringLiteral("precreate")).size(), sends);
        // The folder holds exactly one name, so a second copy stored under another name would be
        // noticed as well.
        QCOMPARE(m_drive.children(DriveToken, original), QStringList { "p1.png" });
        QCOMPARE(m_drive.children(DriveToken, copy), QStringList { "p1.png" });
        QCOMPARE(
            m_drive.node(DriveToken, original + QStringLiteral("/p1.png"))->content.size(), QFileInfo(local).size());
        QVERIFY(!m_drive.node(DriveToken, copy + QStringLiteral("/p1.png"))->content.isEmpty());
        // The record: by the run's own callback, or for an earlier run's original by the queue.
        if (how == "earlierRun")
            QTRY_COMPARE(m_platform.acceptedTo(OrderPicManage::OriginalPicPath).size(), refined ? 0 : 1);
        else
            QCOMPARE(recorded, 1);
    }

    // The compressed copy of an order picture cannot be written (the
    // temporary folder takes nothing): the task fails before anything goes
    // to the drive, and the reason is shown and logged. The whole picture is
    // never sent as its copy.
    void aCopyThatCannotBeWrittenFailsItsTask()
    {
        DriveHooks::install();
        OverlayHost::setRoot(m_page.get());
        LoggerManager::resetForTest(true);
        const QString local = picture("big.png", QSize(1400, 1100));
        const Task task = driveUpload("big", local, false);
        // A plain file used as the temporary folder: nothing can be created below it, whatever
        // rights the user running the suite has.
        const QString blocked = fixtures::write(m_dir.filePath("blocked-tmp"), QByteArray("x"));
        const QByteArray before = qgetenv("TMPDIR");
        qputenv("TMPDIR", blocked.toLocal8Bit());
        MessageCapture console;
        runTask(queue().startUploadTask({ task }, m_page.get()));
        // Put back before the first check. A failing check leaves the function at once, and the
        // process would then go on with a temporary folder that cannot be used.
        qputenv("TMPDIR", before);
        QCOMPARE(task->status, qint64(TransfersModel::Failed));
        // Neither the announcement of a file nor any of its parts reached the drive, so the
        // original was held back along with the copy.
        QVERIFY(m_drive.acceptedWith(QStringLiteral("precreate")).isEmpty());
        QVERIFY(m_drive.server().requestsTo(DriveDouble::UploadPath).isEmpty());
        const QString said = ImageUploader::copyFailedText(PictureCompressor::NotWritableText, "big.png");
        // The text is compared with the written-out sentence as well, so a change of the wording
        // in the helper is noticed here.
        QCOMPARE(said, QStringLiteral("压缩图无法写入（临时文件夹无法写入）：big.png"));
        QTRY_COMPARE(toastsOn(m_page.get()).size(), 1);
        QCOMPARE(toastsOn(m_page.get()).first()->text(), said);
        QVERIFY(console.contains(said));
        LoggerManager::resetForTest();
    }

    // A picture that is empty never reaches the drive: no empty file is made there.
    void anEmptyPictureIsNeverStored()
    {
        // The file exists and has a size of 0, which is a different case from a missing one. The
        // task ends as failed instead of being passed over in silence.
        const Task task = driveUpload("empty", fixtures::write(m_dir.filePath("empty.jpg"), QByteArray()), false);
        runTask(queue().startUploadTask({ task }, m_page.get()));
        QCOMPARE(task->status, qint64(TransfersModel::Failed));
        QVERIFY(m_drive.acceptedWith(QStringLiteral("precreate")).isEmpty());
        QCOMPARE(fileCreates(), 0);
    }

    // The answer to an upload's last step is lost: the pair is on the drive,
    // and the task reads as done, not failed.
    void aLostCreateAnswerStillEndsTheUploadDone()
    {
        // The drive carries the create out and the answer does not arrive, so the client cannot
        // tell from the request itself whether the file is there.
        m_drive.loseRepliesOf(QStringLiteral("create"));
        const Task task = driveUpload("lost", picture("lost.png", QSize(300, 200)));
        int recorded = 0;
        runTask(queue().startUploadTask(
            { task }, m_page.get(), {}, [&recorded](TransfersProvider::UploadResult r) -> QCoro::Task<> {
                recorded += r.uploadBaiduRes ? 1 : 0;
                co_return;
            }));
        QCOMPARE(task->status, qint64(TransfersModel::Done));
        QCOMPARE(recorded, 1);
        // One create for each half. A lost answer is not followed by a second create, which could
        // have left the picture there twice.
        QCOMPARE(fileCreates(), 2);
        QCOMPARE(m_drive.children(DriveToken, QStringLiteral("/apps/Ostrela/31_小李/原图/已精修")),
            QStringList { "lost.png" });
    }

    // A batch into an order that holds pictures already lists each of its
    // folders once, not once per picture; what it stores keeps the listing
    // up to date, so no picture is stored twice. A create whose answer is
    // lost is settled by listing its folder again.
    void aBatchListsEachFolderOnce_data()
    {
        QTest::addColumn<bool>("createAnswersLost");
        QTest::newRow("answered") << false;
        QTest::newRow("create answers lost") << true;
    }

    // Five pictures are already in both folders, three new ones are added and one of these is
    // given a second time, so each folder should end with eight names. The listings are counted
    // for each folder separately.
    void aBatchListsEachFolderOnce()
    {
        QFETCH(bool, createAnswersLost);
        const QString order = QStringLiteral("/apps/Ostrela/31_小李");
        const QStringList folders { order + QStringLiteral("/原图/已精修"), order + QStringLiteral("/压缩/已精修") };
        QStringList expected;
        for (int i = 0; i < 5; ++i) {
            const QString name = QStringLiteral("held%1.png").arg(i);
            // The sizes run from 100 to 104 bytes of the same letter, so none of these files is
            // equal to a new picture.
            for (const QString& folder : folders)
                m_drive.putFile(DriveToken, folder + QLatin1Char('/') + name, QByteArray(100 + i, 'h'));
            expected.append(name);
        }
        QList<Task> tasks;
        // Each its own picture: the same content under another name is one picture.
        for (int i = 1; i <= 3; ++i) {
            const QString name = QStringLiteral("n%1.png").arg(i);
            tasks.append(driveUpload(name, picture(name, QSize(80 + i, 60))));
            expected.append(name);
        }
        // The same picture twice in one batch: the second finds the first stored.
        tasks.append(driveUpload(QStringLiteral("n1-again"), m_dir.filePath(QStringLiteral("n1.png"))));
        m_drive.clearRecords();
        if (createAnswersLost)
            m_drive.loseRepliesOf(QStringLiteral("create"));
        runTask(queue().startUploadTask(tasks, m_page.get()));
        for (const Task& task : tasks)
            QCOMPARE(task->status, qint64(TransfersModel::Done));
        expected.sort();
        for (const QString& folder : folders) {
            QStringList held = m_drive.children(DriveToken, folder);
            held.sort();
            QCOMPARE(held, expected);
            int listings = 0;
            // Listings of other folders are left out by comparing the dir value.
            for (const RecordedRequest& r : m_drive.acceptedWith(QStringLiteral("list"))) {
                if (r.queryValues(QStringLiteral("dir")).value(0) == folder)
                    ++listings;
            }
            // Once for the batch, and once more for each create whose answer was lost.
            QCOMPARE(listings, createAnswersLost ? 1 + 3 : 1);
        }
        // Three different pictures with two halves each. The repeated picture adds no create.
        QCOMPARE(fileCreates(), 6);
    }

    // Sign-out ends the uploads under way on the wire: nothing more reaches
    // the drive with the leaving account's access, and nothing runs on.
    void signingOutEndsTheUploadOnTheWire()
    {
        Logout::endTransfers = [] { return TransfersProvider::instance().endSession(); };
        // Kept aside because sign-out sets the user id to 0, and the stored list is looked up by
        // account.
        const qint64 owner = GlobalData::userId;
        // Seven parts a half: a second batch follows the first five.
        const Task task = driveUpload("big", bytesFile("big.bin", 7 * 4 * 1024 * 1024));
        // Holds back the answers to the parts, so the first batch is still under way when sign-out
        // begins.
        m_drive.setPartDelay(100);
        bool leaving = false;
        bool left = false;
        connect(&m_drive.server(), &SandboxServer::requestReceived, this, [&](const RecordedRequest& request) {
            // The handler runs for each request. The flag makes the first part start the sign-out
            // and the parts after it do nothing.
            if (request.path != DriveDouble::UploadPath || leaving)
                return;
            leaving = true;
            // Starts the sign-out without waiting for it here. The handler has to return so that
            // the server and the upload can go on; left is set once the sign-out is through.
            QCoro::connect(Logout::call(), this, [&left] { left = true; });
        });
        runTask(queue().startUploadTask({ task }, m_page.get()));
        QTRY_VERIFY_WITH_TIMEOUT(left, 20000);
        QVERIFY(leaving);
        QVERIFY(!queue().isTransferring());
        // Parts are numbered from 0, so a number at or above the limit would belong to the second
        // batch, sent after the account had left.
        for (const DriveDouble::PartArrival& arrival : m_drive.partArrivals())
            QVERIFY(arrival.partseq < BaiduDiskManager::MaxPartsInFlight);
        QCOMPARE(fileCreates(), 0);
        QVERIFY(m_drive.children(DriveToken, QStringLiteral("/apps/Ostrela/31_小李/原图/已精修")).isEmpty());
        // The row stays in the account's list as failed, so the user finds it after signing in
        // again.
        const auto stored = ConstantTransferList::getData(owner);
        QVERIFY(stored && stored->size() == 1);
        QCOMPARE(stored->first().status, qint64(TransfersModel::Failed));
        QVERIFY(TransferTaskModel::statusText(stored->first()).startsWith(TransfersProvider::UploadFailedText));
    }

    // A picture pair on its way to the object store ends on the wire at
    // sign-out: neither half reaches the store, nothing is recorded with the
    // order, and the row is stored as failed.
    void signingOutEndsAnObjectStoreUploadOnTheWire()
    {
        Logout::endTransfers = [] { return TransfersProvider::instance().endSession(); };
        const qint64 owner = GlobalData::userId;
        // The file has 67,108,864 bytes and the usual quota is 10,000,000, so without a larger one
        // the upload would be paused for lack of space and nothing would be on its way.
        GlobalData::myUserInfo->cloudSpaceQuota = 1'000'000'000'000;
        // No picture: it goes up as it is, as both halves of the pair.
        const Task task = upload("big", bytesFile("big-store.bin", 64 * 1024 * 1024));
        bool left = false;
        connect(queueObject(), &TransfersProvider::taskChanged, this, [&](const Task& changed) {
            // Waits for the first reported progress, so the sign-out meets an upload that is
            // really sending.
            if (changed->id != QStringLiteral("big") || changed->imgSent <= 0)
                return;
            // Disconnected before the sign-out starts, because each further change would start
            // another one.
            disconnect(queueObject(), &TransfersProvider::taskChanged, this, nullptr);
            QCoro::connect(Logout::call(), this, [&left] { left = true; });
        });
        bool recorded = false;
        runTask(queue().startUploadTask(
            { task }, m_page.get(), {}, [&recorded](TransfersProvider::UploadResult) -> QCoro::Task<> {
                recorded = true;
                co_return;
            }));
        QTRY_VERIFY_WITH_TIMEOUT(left, 20000);
        QVERIFY(!queue().isTransferring());
        // The callback is where a page records a picture with its order, so a call for an upload
        // that was cut off would record something the store does not have.
        QVERIFY(!recorded);
        QVERIFY(m_store.acceptedPuts().isEmpty());
        QVERIFY(m_store.objects().isEmpty());
        const auto stored = ConstantTransferList::getData(owner);
        QVERIFY(stored && stored->size() == 1);
        QCOMPARE(stored->first().status, qint64(TransfersModel::Failed));
        QVERIFY(stored->first().imgSent < stored->first().imgSize);
    }

    // A plain download under way ends at sign-out: nothing more is taken in
    // and the file already at its destination stays as it was.
    void signingOutEndsADownloadAndKeepsItsDestination()
    {
        Logout::endTransfers = [] { return TransfersProvider::instance().endSession(); };
        const qint64 owner = GlobalData::userId;
        m_store.putObject(QStringLiteral("pics/slow.png"), QByteArray(400, 'p'), "image/png");
        // The picture's bytes come slowly, which leaves time to sign out in the middle of the
        // reply. cleanup() does not undo this, so the test lifts it itself once the run is over.
        m_store.server().dripRepliesTo({ QStringLiteral("/pics/slow.png") }, 20);
        auto task = std::make_shared<TransfersModel>();
        task->id = QStringLiteral("slow");
        task->orderId = 9;
        task->title = QStringLiteral("slow.png");
        task->path = QStringLiteral("https://") + m_store.bucketHost() + QStringLiteral("/pics/slow.png");
        task->savePath = m_dir.filePath(QStringLiteral("slow.png"));
        task->imgSize = 1;
        task->modifyTime = 1700000000;
        // There is a file at the destination before the download begins, so the test can tell an
        // untouched file from one that was emptied or partly overwritten.
        QVERIFY(!fixtures::write(task->savePath, "before").isEmpty());
        bool left = false;
        connect(queueObject(), &TransfersProvider::taskChanged, this, [&](const Task& changed) {
            if (changed->id != QStringLiteral("slow") || changed->imgSent < 3)
                return;
            disconnect(queueObject(), &TransfersProvider::taskChanged, this, nullptr);
            QCoro::connect(Logout::call(), this, [&left] { left = true; });
        });
        bool recorded = false;
        runTask(queue().startDownloadTask({ task }, {}, [&recorded](Task) -> QCoro::Task<> {
            recorded = true;
            co_return;
        }));
        m_store.server().dripRepliesTo({});
        QTRY_VERIFY_WITH_TIMEOUT(left, 20000);
        QVERIFY(!recorded);
        QCOMPARE(task->status, qint64(TransfersModel::Failed));
        QFile saved(task->savePath);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(saved.readAll(), QByteArray("before"));
        // The pattern with its trailing star, and hidden files included, would also find a partial
        // file left next to the destination.
        QCOMPARE(QDir(m_dir.path()).entryList({ QStringLiteral("slow.png*") }, QDir::Files | QDir::Hidden),
            QStringList { "slow.png" });
        const auto stored = ConstantTransferList::getData(owner);
        QVERIFY(stored && stored->size() == 1);
        QCOMPARE(stored->first().status, qint64(TransfersModel::Failed));
    }

    // An upload whose last step had gone out when the account left is what
    // it became: done, recorded by its page while the session still was.
    void anUploadCommittedBeforeSignOutEndsAsWhatItBecame()
    {
        Logout::endTransfers = [] { return TransfersProvider::instance().endSession(); };
        const qint64 owner = GlobalData::userId;
        const Task task = driveUpload("sent", picture("sent.png", QSize(300, 200)));
        int creates = 0;
        bool left = false;
        connect(&m_drive.server(), &SandboxServer::requestReceived, this, [&](const RecordedRequest& request) {
            // Counts file creates and passes over folder creates, so the sign-out starts at the
            // second half of the pair and not at a folder.
            if (request.queryValues(QStringLiteral("method")).value(0) != QStringLiteral("create")
                || DriveDouble::formValue(request.body, QStringLiteral("isdir")) != QStringLiteral("0"))
                return;
            // Both halves' creates are on their way.
            if (++creates == 2)
                QCoro::connect(Logout::call(), this, [&left] { left = true; });
        });
        QStringList recordedWithSession;
        runTask(queue().startUploadTask(
            { task }, m_page.get(), {}, [&recordedWithSession](TransfersProvider::UploadResult r) -> QCoro::Task<> {
                // Sign-out clears the user id. A value other than 0 shows that the callback ran
                // while the account was still signed in.
                if (GlobalData::userId != 0)
                    recordedWithSession.append(r.task->id);
                co_return;
            }));
        QTRY_VERIFY_WITH_TIMEOUT(left, 20000);
        QCOMPARE(recordedWithSession, QStringList { "sent" });
        const auto stored = ConstantTransferList::getData(owner);
        QVERIFY(stored && stored->size() == 1);
        // The drive answers without delay here, so the outcome is known before the session closes
        // and the row is stored as done.
        QCOMPARE(stored->first().status, qint64(TransfersModel::Done));
    }

    // The account leaves while the drive's last step answers slowly, later
    // than sign-out waits: the original lands on the drive after the
    // session. Its row is stored as arrived and not recorded, nothing was
    // recorded without the session, and once the account is back its resume
    // sends only the record.
    void anOriginalArrivingAfterSignOutIsRecordedByItsResume()
    {
        Logout::endTransfers = [] { return TransfersProvider::instance().endSession(); };
        // SessionLoads hands the stored list to the queue through this function when the account
        // comes back further down.
        SessionLoads::setFileList
            = [](QList<TransfersModel> list) { TransfersProvider::instance().setFileList(std::move(list)); };
        // Sign-out waits 200 ms and the answer to the create takes 3000, so the session ends well
        // before the drive says what became of the file.
        queue().setSignOutWaitForTest(waits::ms(200));
        const qint64 owner = GlobalData::userId;
        const QString folder = QStringLiteral("/apps/Ostrela/31_小李/原图/未处理原图");
        const Task task = driveUpload("slow", picture("slow.png", QSize(300, 200)), false);
        m_drive.delayRepliesOf(QStringLiteral("create"), waits::ms(3000));
        int creates = 0;
        bool left = false;
        connect(&m_drive.server(), &SandboxServer::requestReceived, this, [&](const RecordedRequest& request) {
            if (request.queryValues(QStringLiteral("method")).value(0) != QStringLiteral("create"))
                return;
            if (++creates == 2)
                QCoro::connect(Logout::call(), this, [&left] { left = true; });
        });
        int recordedByRun = 0;
        runTask(queue().startUploadTask(
            { task }, m_page.get(), {}, [&recordedByRun](TransfersProvider::UploadResult) -> QCoro::Task<> {
                ++recordedByRun;
                co_return;
            }));
        QTRY_VERIFY_WITH_TIMEOUT(left, waits::ms(20000));
        disconnect(&m_drive.server(), &SandboxServer::requestReceived, this, nullptr);
        QCOMPARE(GlobalData::userId, 0);
        // The list is read anew at each poll, as the row is changed after the sign-out has
        // finished. The mark is optional, and a row without it counts as not waiting for a record.
        const auto arrived = [owner] {
            const auto stored = ConstantTransferList::getData(owner);
            return stored && stored->size() == 1 && stored->first().unrecorded.value_or(false);
        };
        QTRY_VERIFY_WITH_TIMEOUT(arrived(), waits::ms(20000));
        const TransfersModel stored = ConstantTransferList::getData(owner)->first();
        // The status alone is the same as for a plain failure. The mark is what makes the text say
        // that the picture is there and its record is missing.
        QCOMPARE(stored.status, qint64(TransfersModel::Failed));
        QCOMPARE(TransferTaskModel::statusText(stored), TransfersProvider::UploadedUnrecordedText);
        QCOMPARE(m_drive.children(DriveToken, folder), QStringList { "slow.png" });
        QCOMPARE(recordedByRun, 0);
        QVERIFY(m_platform.acceptedTo(OrderPicManage::OriginalPicPath).isEmpty());

        // Back again: the row offers its resume, which sends the record and nothing to the drive.
        m_drive.delayRepliesOf({}, 0);
        // Signs the account in again by hand: its id, its session token and its drive access,
        // followed by the loading of its own list.
        GlobalData::userId = owner;
        runTask(TokenService::setData(QStringLiteral("tok-queue")));
        GlobalData::baiduDiskAuthData.accessToken = DriveToken;
        SessionLoads::initTransferList();
        QCOMPARE(queue().tasks().size(), 1);
        const Task back = queue().tasks().first();
        QVERIFY(queue().canResume(*back));
        m_drive.clearRecords();
        queue().resumeTaskById(back->id);
        QTRY_COMPARE_WITH_TIMEOUT(m_platform.acceptedTo(OrderPicManage::OriginalPicPath).size(), 1, waits::ms(20000));
        QTRY_COMPARE(back->status, qint64(TransfersModel::Done));
        // The mark is gone altogether after the record, so a later resume would not send it a
        // second time.
        QTRY_VERIFY(!back->unrecorded);
        QVERIFY(m_drive.acceptedWith(QStringLiteral("precreate")).isEmpty());
        QCOMPARE(m_drive.children(DriveToken, folder), QStringList { "slow.png" });
        SessionLoads::resetForTest();
    }

    // The client quits while the drive's last step answers slowly, later than
    // the quit waits: the stored row reads as a sign-out's would ("已上传，
    // 待记录", not "上传失败 99 %"), and the next run's resume of it sends
    // only the record.
    void aQuitDuringASlowCreateLeavesTheOriginalToBeRecorded()
    {
        queue().setSignOutWaitForTest(waits::ms(200));
        const qint64 owner = GlobalData::userId;
        const QString folder = QStringLiteral("/apps/Ostrela/31_小李/原图/未处理原图");
        const Task task = driveUpload("quit", picture("quit.png", QSize(320, 200)), false);
        m_drive.delayRepliesOf(QStringLiteral("create"), waits::ms(3000));
        int creates = 0;
        bool quit = false;
        connect(&m_drive.server(), &SandboxServer::requestReceived, this, [&](const RecordedRequest& request) {
            if (request.queryValues(QStringLiteral("method")).value(0) != QStringLiteral("create"))
                return;
            // Both halves' creates are on their way: the application quits.
            if (++creates == 2)
                QTimer::singleShot(0, this, [&quit] {
                    // Run from the event loop after the request handler has returned, not from
                    // inside it. endRun() is a plain call that is over when it returns, so setting
                    // the flag next means the quit is complete.
                    TransfersProvider::instance().endRun();
                    quit = true;
                });
        });
        bool ended = false;
        // Started without blocking, because the test looks at storage between the quit and the end
        // of the run.
        QCoro::connect(queue().startUploadTask({ task }, m_page.get(), {},
                           [](TransfersProvider::UploadResult) -> QCoro::Task<> { co_return; }),
            this, [&ended] { ended = true; });
        QTRY_VERIFY_WITH_TIMEOUT(quit, waits::ms(20000));
        disconnect(&m_drive.server(), &SandboxServer::requestReceived, this, nullptr);
        // Read without polling: the list must have been written by the time endRun() returned. The
        // drive's answer is still held back then, so the mark is set before the outcome is known.
        const auto stored = ConstantTransferList::getData(owner);
        QVERIFY(stored && stored->size() == 1);
        QCOMPARE(stored->first().status, qint64(TransfersModel::Failed));
        QVERIFY(stored->first().unrecorded.value_or(false));
        QCOMPARE(TransferTaskModel::statusText(stored->first()), TransfersProvider::UploadedUnrecordedText);
        // The run that quit is over before the next begins.
        QTRY_VERIFY_WITH_TIMEOUT(ended, waits::ms(20000));
        // The create does go through in the end, which makes the text stored at the quit true.
        QTRY_COMPARE_WITH_TIMEOUT(m_drive.children(DriveToken, folder), QStringList { "quit.png" }, waits::ms(20000));

        // The next run: its resume records the picture and sends nothing to the drive.
        queue().resetForTest();
        m_drive.delayRepliesOf({}, 0);
        GlobalData::baiduDiskAuthData.accessToken = DriveToken;
        // Resetting the queue leaves the stored list in place, so the new run starts from what the
        // quit wrote.
        queue().setFileList(*ConstantTransferList::getData(owner));
        const Task back = queue().tasks().first();
        QCOMPARE(TransferTaskModel::statusText(*back), TransfersProvider::UploadedUnrecordedText);
        QVERIFY(queue().canResume(*back));
        m_drive.clearRecords();
        // Clears the platform's requests too, so the single record counted below comes from this
        // resume.
        m_platform.clearRecords();
        queue().resumeTaskById(back->id);
        QTRY_COMPARE_WITH_TIMEOUT(back->status, qint64(TransfersModel::Done), waits::ms(20000));
        QTRY_COMPARE(m_platform.acceptedTo(OrderPicManage::OriginalPicPath).size(), 1);
        QVERIFY(m_drive.acceptedWith(QStringLiteral("precreate")).isEmpty());
        QCOMPARE(m_drive.children(DriveToken, folder), QStringList { "quit.png" });
    }

    // Sign-out pressed again while it waits for the drive's slow last step
    // runs once: the account's list is stored as the first one left it, not
    // emptied by a second pass.
    void aSecondSignOutWhileOneWaitsKeepsTheList()
    {
        Logout::endTransfers = [] { return TransfersProvider::instance().endSession(); };
        queue().setSignOutWaitForTest(waits::ms(200));
        const qint64 owner = GlobalData::userId;
        // A finished row that has no part in the upload. If a second pass stored the emptied
        // queue, this row would be lost together with the other.
        const Task done = upload("kept-done", picture("kept-done.png"), 7, TransfersModel::Done);
        queue().updateData(done);
        const Task task = driveUpload("twice", picture("twice.png", QSize(300, 200)), false);
        m_drive.delayRepliesOf(QStringLiteral("create"), waits::ms(3000));
        int creates = 0;
        int left = 0;
        connect(&m_drive.server(), &SandboxServer::requestReceived, this, [&](const RecordedRequest& request) {
            // The count goes up for create requests alone, since the right side is not evaluated
            // for others. At exactly two the handler goes on, so a third create would not sign out
            // again.
            if (request.queryValues(QStringLiteral("method")).value(0) != QStringLiteral("create") || ++creates != 2)
                return;
            // The second call begins while the first is still waiting for the drive. Both have to
            // come to their end, which is why a number is counted and not a flag.
            QCoro::connect(Logout::call(), this, [&left] { ++left; });
            QCoro::connect(Logout::call(), this, [&left] { ++left; });
        });
        runTask(queue().startUploadTask(
            { task }, m_page.get(), {}, [](TransfersProvider::UploadResult) -> QCoro::Task<> { co_return; }));
        QTRY_COMPARE_WITH_TIMEOUT(left, 2, waits::ms(20000));
        disconnect(&m_drive.server(), &SandboxServer::requestReceived, this, nullptr);
        const auto stored = ConstantTransferList::getData(owner);
        QVERIFY(stored);
        QStringList kept;
        for (const TransfersModel& entry : *stored)
            kept.append(entry.id);
        // Sorted because the test asks which rows were kept, not in which order.
        kept.sort();
        QCOMPARE(kept, (QStringList { "kept-done", "twice" }));
        // The picture's create lands after all, and its row says it waits for its record.
        const auto unrecorded = [owner] {
            const auto list = ConstantTransferList::getData(owner);
            if (!list)
                return false;
            for (const TransfersModel& entry : *list) {
                if (entry.id == QStringLiteral("twice"))
                    return entry.unrecorded.value_or(false);
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(unrecorded(), waits::ms(20000));
        m_drive.delayRepliesOf({}, 0);
        Logout::endTransfers = nullptr;
    }

    // One account's transfers are never another's: sign-out stores them as
    // that account's (what was under way as failed), the next account starts
    // with none, and the first finds its own again.
    void eachAccountFindsOnlyItsOwnTransfers()
    {
        // As the root view wires them.
        Logout::endTransfers = [] { return TransfersProvider::instance().endSession(); };
        SessionLoads::setFileList
            = [](QList<TransfersModel> list) { TransfersProvider::instance().setFileList(std::move(list)); };
        const qint64 first = GlobalData::userId;
        // The keyring outlives a run of the suite: the second account starts empty.
        QVERIFY(runTask(ConstantTransferList::setData(first + 1, {})));
        const Task done = upload("a-done", picture("a-done.png"), 7, TransfersModel::Done);
        queue().updateData(done);
        const Task underWay = driveUpload("a-under-way", picture("a-under-way.png", QSize(300, 200)));
        // Set to show that sign-out takes the flag down, so the next account is not held up by it.
        // The drive upload below still starts with the flag up.
        GlobalData::isCloudSpaceFull = true;
        // The account leaves while its upload's parts are on their way.
        bool leaving = false;
        bool left = false;
        connect(&m_drive.server(), &SandboxServer::requestReceived, this, [&](const RecordedRequest& request) {
            if (request.path != DriveDouble::UploadPath || leaving)
                return;
            leaving = true;
            QCoro::connect(Logout::call(), this, [&left] { left = true; });
        });
        runTask(queue().startUploadTask({ underWay }, m_page.get()));
        disconnect(&m_drive.server(), &SandboxServer::requestReceived, this, nullptr);
        QVERIFY(leaving);
        QTRY_VERIFY_WITH_TIMEOUT(left, 20000);
        QCOMPARE(GlobalData::userId, 0);
        // The run that outlived the session left nothing in the queue.
        QVERIFY(queue().tasks().isEmpty());
        QVERIFY(!GlobalData::isCloudSpaceFull);
        const auto stored = ConstantTransferList::getData(first);
        QVERIFY(stored);
        QCOMPARE(stored->size(), 2);
        // Both rows come through the sign-out, and a drive task is stored with an empty access
        // token.
        for (const TransfersModel& task : *stored) {
            QCOMPARE(task.status, task.id == "a-done" ? qint64(TransfersModel::Done) : qint64(TransfersModel::Failed));
            QVERIFY(!task.baiduTask || task.baiduTask->accessToken.isEmpty());
        }
        // Searches the stored text as a whole, so the token would be found in whatever field it
        // had been written to.
        QVERIFY(!Storage::getText(ConstantTransferList::Key)->contains(DriveToken));

        GlobalData::userId = first + 1;
        SessionLoads::initTransferList();
        // The second account's list was stored empty above, so any task here would have come from
        // the first account.
        QVERIFY(queue().tasks().isEmpty());
        runTask(TokenService::setData(QStringLiteral("tok-queue-second")));
        const Task theirs = upload("b-own", picture("b-own.png"));
        runTask(queue().startUploadTask({ theirs }, m_page.get()));
        // The upload is finished by now, so this sign-out has nothing to cut off. It stores the
        // list and empties the queue.
        runTask(Logout::call());
        QVERIFY(queue().tasks().isEmpty());

        GlobalData::userId = first;
        SessionLoads::initTransferList();
        // Both of the first account's rows are back in the order they were stored in, and the
        // second account's task is not among them.
        QCOMPARE(ids(queue().tasks()), (QStringList { "a-done", "a-under-way" }));
        GlobalData::userId = first + 1;
        SessionLoads::initTransferList();
        QCOMPARE(ids(queue().tasks()), (QStringList { "b-own" }));
        Logout::endTransfers = nullptr;
        SessionLoads::resetForTest();
    }

    // Counts writes to storage around one change of status and 200 changes of progress. The first
    // is written at once so that it outlasts a sudden end; the others are gathered, as writing the
    // whole list for each of them would be costly.
    void statusChangesAreStoredAtOnceAndProgressAtMostOnceASecond()
    {
        const Task task = upload("p", picture("p.png"));
        // Larger than the 200 steps that follow, so the task is not taken for complete and moved
        // to the end along the way.
        task->imgSize = 1000;
        queue().updateData(task);
        // Clears out the write still due from adding the task, so the number read next is a steady
        // starting point.
        runTask(queue().flush());
        const int before = queue().storeWrites();
        task->status = TransfersModel::Running;
        queue().updateData(task);
        // Compared right after the call, so the write has to be started before updateData()
        // returns.
        QCOMPARE(queue().storeWrites(), before + 1);
        for (int i = 1; i <= 200; ++i) {
            task->imgSent = i;
            queue().updateData(task);
        }
        // Nothing more while the one-second window lasts.
        QCOMPARE(queue().storeWrites(), before + 1);
        QVERIFY(queue().hasUnsavedChanges());
        runTask(queue().flush());
        QVERIFY(!queue().hasUnsavedChanges());
        const auto stored = ConstantTransferList::getData();
        QVERIFY(stored);
        QCOMPARE(stored->size(), 1);
        // The last value counts: the gathered write holds 200 and not a step in between.
        QCOMPARE(stored->first().imgSent, 200);
        QCOMPARE(stored->first().status, qint64(TransfersModel::Running));
        // One write for the status and at most one for all 200 steps together.
        QVERIFY(queue().storeWrites() <= before + 2);
    }
};

KOLVANE_TEST_CLASS(TestTransfersProvider)
#include "test_transfers_provider.moc"
