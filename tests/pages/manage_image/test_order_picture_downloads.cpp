/*
 * Drives OrderPictureDownloads against a drive double and a scripted file dialog, following a
 * picture from its mark on the page to the file on disk. A typical test puts pictures into the
 * world, opens the page, sets the dialog's answer and starts a download through downloadSelected,
 * downloadOne or downloadOriginalPic. The outcome is read from the tasks in TransfersProvider, the
 * files in a temporary folder and the toasts in the window. The world and the queue outlive a
 * single test, so init resets both and makes a new folder and window. Helpers at the top make
 * folders that refuse files, for the failure cases.
 */
#include "FileSizeLimit.h"
#include "MessageCapture.h"
#include "PicturesPage.h"
#include "PicturesWorld.h"
#include "ScriptedFileDialog.h"
#include "SuiteMain.h"
#include "TestTasks.h"
#include "pages/orderPages/manageImage/ManageImagePage.h"
#include "pages/orderPages/manageImage/ManageImagePageState.h"
#include "pages/orderPages/manageImage/OrderPictureDownloads.h"
#include "pages/transferList/TransferTaskModel.h"
#include "provider/TransfersProvider.h"
#include "widgets/overlay/OverlayHost.h"
#include "widgets/overlay/Toast.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

using kolvane::channels::ChannelReply;

namespace {
using picturespage::LoadMs;
using picturespage::toastTexts;

// Upper bound in milliseconds for one wait. The waits return as soon as their signal or condition
// arrives, so a passing run does not spend this time.
constexpr int DownloadMs = 20000;

// A small file system of its own over a folder while it lives, for a full or
// read-only disk; only where the process may mount one.
class ScratchMount {
public:
    ScratchMount(const QString& folder, const char* options, unsigned long flags)
        : m_folder(QFile::encodeName(folder))
    {
        // A failed mount is not an error here: the object then holds nothing, and the caller asks
        // mounted() and skips the test.
        m_mounted = ::mount("tmpfs", m_folder.constData(), "tmpfs", flags, options) == 0;
    }
    ~ScratchMount()
    {
        // Unmounts just what this object mounted. MNT_DETACH takes the mount out of the tree at
        // once even if a file on it is still open, so the temporary folder beneath can be deleted
        // afterwards.
        if (m_mounted)
            ::umount2(m_folder.constData(), MNT_DETACH);
    }
    // A copy would unmount the same folder a second time.
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;
    bool mounted() const { return m_mounted; }

private:
    QByteArray m_folder;
    bool m_mounted = false;
};

// The error a new file in `folder` meets, as a download's would; 0 when it can be made.
int creatingFails(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/probe"));
    // O_EXCL makes a leftover file of that name an error instead of opening it, so that 0 really
    // means a new file was created. The probe is removed again and leaves the folder as it was.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    ::close(fd);
    ::unlink(path.constData());
    return 0;
}

// Writes into `folder` until it takes no more; the error that stopped it.
int fillUp(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder + QStringLiteral("/filler"));
    // The file is closed but not deleted, because its blocks are what keeps the disk full for the
    // download that follows.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    const QByteArray block(4096, 'f');
    int error = 0;
    while (error == 0) {
        // A write cut short still counts as success; the next one then fails and ends the loop. On
        // an 8k mount with 4 KB pages two blocks fit and the third write is refused. The loop has
        // no other end, so the folder must be on a small file system.
        if (::write(fd, block.constData(), size_t(block.size())) < 0)
            error = errno;
    }
    ::close(fd);
    return error;
}
} // namespace

// Saving an order's pictures from the pictures page through the transfer
// queue, from the drive double into a folder of the computer.
class TestOrderPictureDownloads : public QObject {
    Q_OBJECT
    PicturesWorld& m_world = PicturesWorld::shared();
    // Made anew by init and dropped by cleanup. The page a test gets from openLoaded lives in this
    // window and must not be used after it.
    std::unique_ptr<QWidget> m_window;
    // The temporary folder is deleted with its content when init replaces it for the next test, so
    // files of one test are not seen by another.
    std::unique_ptr<QTemporaryDir> m_target;

    ManageImagePage* openLoaded() { return picturespage::openLoaded(m_window.get(), true); }

    // The save dialog answers the suggested name with `typed` before it.
    void answerFolder(const QString& folder, const QString& typed = QStringLiteral("typed-"))
    {
        ScriptedPlugin& dialog = scriptedFileDialog();
        // Forgets earlier dialogs, so that calls.first() in a test is the first one asked after
        // this point.
        dialog.calls.clear();
        dialog.on("pickFolder", [folder](const QVariantList&) { return ChannelReply::success(folder); });
        // The second argument is the suggested name: folder "/t" and suggestion "u0000.jpg" give
        // "/t/typed-u0000.jpg". An empty folder gives an empty path, which stands for a cancelled
        // dialog. The lambdas capture copies because they run after this method has returned.
        dialog.on("pickSaveFile", [folder, typed](const QVariantList& a) {
            return ChannelReply::success(
                folder.isEmpty() ? QString() : folder + QLatin1Char('/') + typed + a.value(1).toString());
        });
    }

    QString inTarget(const QString& name) const { return m_target->filePath(name); }

    static QByteArray contentOf(const QString& path)
    {
        QFile file(path);
        // The marker keeps a missing file apart from an empty one and shows up readably in a
        // failed comparison.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }

    static void put(const QString& path, const QByteArray& bytes)
    {
        // The file is closed at the end of this method, so the bytes are on disk before a download
        // looks at the folder. A failing QVERIFY here returns from this helper, not from the test
        // that called it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // Hidden files are listed too, so a partial file left under a dot name would make the
    // comparisons fail. Sorting by name puts "u0000(1).jpg" before "u0000.jpg", since '(' comes
    // before '.'.
    QStringList savedNames() const { return QDir(m_target->path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

    static QList<TransfersProvider::Task> queued()
    {
        QList<TransfersProvider::Task> tasks;
        // The list holds handles to the queue's own records, not snapshots: a test can keep one
        // and watch its status and savePath change while the download runs.
        for (const TransfersProvider::Task& task : TransfersProvider::instance().tasks()) {
            if (!task->isUpload)
                tasks.append(task);
        }
        return tasks;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        // QtTest runs this once before the tests and runs none of them if it fails, so a world
        // that cannot start is reported once with its reason.
        QVERIFY2(m_world.start(&error), qPrintable(error));
    }

    void init()
    {
        // QtTest calls init before each test and before each data row of a test, so rows do not
        // see each other's pictures, tasks or files.
        m_world.reset();
        TransfersProvider::instance().resetForTest();
        m_target = std::make_unique<QTemporaryDir>();
        m_window = picturespage::shownWindow();
    }

    // Runs also after a failed check, which leaves the test function early.
    void cleanup() { m_window.reset(); }

    void selectedOriginalsDownloadOnePerPicture()
    {
        // The arguments are the category, the number of pictures, whether they have an original on
        // the drive, and the name prefix. Names count from zero with four digits, as in r0000.jpg
        // and r0001.jpg.
        m_world.putPictures("已推荐原图", 2, true, "r");
        m_world.putPictures("未处理原图", 4, true, "u");
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        ManageImagePageState* state = page->state();
        for (const auto& p : state->recommendedList)
            p->selected.setValue(1);
        // Marks three of the four, so with the two above five pictures are selected, and u0003.jpg
        // must not turn up in the queue.
        for (int i = 0; i < 3; ++i)
            state->unprocessedList.at(i)->selected.setValue(1);
        answerFolder(m_target->path());
        OrderPictureDownloads& downloads = OrderPictureDownloads::of(*state);
        // The spy is connected before the download is started, since a signal sent earlier would
        // not be recorded.
        QSignalSpy done(&downloads, &OrderPictureDownloads::downloadsDone);
        runTask(downloads.downloadSelected(true));

        // The marks are cleared at once and the queue is emptied by its tasks.
        for (const auto& p : state->unprocessedList)
            QCOMPARE(p->selected.value(), 0);
        QVERIFY(downloads.originalDownloadList.isEmpty());
        const QList<TransfersProvider::Task> tasks = queued();
        QCOMPARE(tasks.size(), 5);
        QStringList titles;
        for (const TransfersProvider::Task& t : tasks) {
            titles << t->title;
            QVERIFY(!t->needWatermark);
            QVERIFY(t->baiduTask && t->baiduTask->file);
            // Just the beginning of the id is compared; what follows the last dash is left open.
            QVERIFY(t->id.startsWith(QStringLiteral("7-%1-false-").arg(t->baiduTask->file->fsId)));
            // Originals are fetched from this folder of the drive, samples from "/压缩/", which the
            // sample test checks.
            QVERIFY(t->path.contains(QStringLiteral("/原图/")));
            QCOMPARE(t->savePath, m_target->path() + QLatin1Char('/') + t->title);
            QCOMPARE(
                t->baiduTask->orderDirName, std::optional<QString>(QStringLiteral("7_") + PicturesWorld::BuyerName));
            QCOMPARE(t->baiduTask->isRefinedPic, std::optional<bool>(false));
        }
        // Sorted because the order of the tasks in the queue is not what is tested here.
        titles.sort();
        QCOMPARE(titles, QStringList({ "r0000.jpg", "r0001.jpg", "u0000.jpg", "u0001.jpg", "u0002.jpg" }));

        QVERIFY(done.wait(DownloadMs));
        // The five pictures were started together and are reported by one signal, whose first
        // argument is the number of files saved.
        QCOMPARE(done.first().at(0).toInt(), 5);
        QCOMPARE(QDir(m_target->path()).entryList(QDir::Files).size(), 5);
        QVERIFY(toastTexts(m_window.get()).contains(QStringLiteral("下载完成")));
    }

    // A task is one picture to one destination. Asked for again where it is
    // already on its way, it is not fetched twice and the user is told; to
    // another folder, or under a typed name, it is a download of its own.
    void aSecondDownloadWhileTheFirstRuns_data()
    {
        // QtTest pairs this function with the test of the same name without "_data" and runs that
        // test once for each row.
        QTest::addColumn<QString>("second");
        QTest::newRow("the same folder") << "same";
        QTest::newRow("another folder") << "other";
        QTest::newRow("under a typed name") << "typed";
    }
    void aSecondDownloadWhileTheFirstRuns()
    {
        QFETCH(QString, second);
        m_world.putPictures("未处理原图", 1, true, "u");
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        ManageImagePageState* state = page->state();
        const auto picture = state->unprocessedList.first();
        OrderPictureDownloads& downloads = OrderPictureDownloads::of(*state);
        QSignalSpy done(&downloads, &OrderPictureDownloads::downloadsDone);
        const QString listed = QStringLiteral("已添加至下载列表");
        // Filling the list by hand and calling downloadOriginalPic goes past the folder dialog
        // that downloadSelected would open. The call returns how many tasks it added and empties
        // the list.
        downloads.originalDownloadList.append(BaiduAndKolvaneUploadModel { picture });
        QCOMPARE(downloads.downloadOriginalPic(true, m_target->path()), 1);
        QCOMPARE(toastTexts(m_window.get()).count(listed), 1);
        QTemporaryDir other;
        if (second == "same") {
            // The picture is listed twice, which covers both a repeat of a running download and a
            // repeat inside one batch. Neither adds a task, so the call returns 0, and the list is
            // emptied all the same.
            downloads.originalDownloadList.append(BaiduAndKolvaneUploadModel { picture });
            downloads.originalDownloadList.append(BaiduAndKolvaneUploadModel { picture });
            QCOMPARE(downloads.downloadOriginalPic(true, m_target->path()), 0);
            QVERIFY(downloads.originalDownloadList.isEmpty());
            QCOMPARE(queued().size(), 1);
            QVERIFY(toastTexts(m_window.get()).contains(OrderPictureDownloads::AlreadyUnderWayText));
            // No list entry is announced for it.
            QCOMPARE(toastTexts(m_window.get()).count(listed), 1);
            // The first download goes on undisturbed by the refused ones and leaves its one file.
            QVERIFY(done.wait(DownloadMs));
            QCOMPARE(savedNames(), QStringList { "u0000.jpg" });
            return;
        }
        QString secondFile;
        if (second == "other") {
            downloads.originalDownloadList.append(BaiduAndKolvaneUploadModel { picture });
            QCOMPARE(downloads.downloadOriginalPic(true, other.path()), 1);
            secondFile = other.filePath(QStringLiteral("u0000.jpg"));
        } else {
            answerFolder(m_target->path());
            // The second argument says whether the picture is a refined one, the third whether the
            // original is wanted instead of the sample. The destination differs from the first
            // download's just by the typed file name.
            QVERIFY(runTask(downloads.downloadOne(picture, false, true)));
            secondFile = inTarget(QStringLiteral("typed-u0000.jpg"));
        }
        QCOMPARE(queued().size(), 2);
        QCOMPARE(toastTexts(m_window.get()).count(listed), 2);
        // Each start reports with its own signal, and either may finish first, so the number of
        // signals is awaited and their counts are added up: 1 + 1 = 2.
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 2, DownloadMs);
        QCOMPARE(done.at(0).at(0).toInt() + done.at(1).at(0).toInt(), 2);
        // The drive double's originals are 3000 bytes of 'j', so an equal content proves that the
        // whole original arrived.
        QCOMPARE(contentOf(inTarget(QStringLiteral("u0000.jpg"))), QByteArray(3000, 'j'));
        QCOMPARE(contentOf(secondFile), QByteArray(3000, 'j'));
        // The typed name puts both files into the target folder; with the other folder, one of
        // them lies there and one elsewhere.
        QCOMPARE(savedNames().size(), second == "typed" ? 2 : 1);
        QVERIFY(!toastTexts(m_window.get()).contains(OrderPictureDownloads::AlreadyUnderWayText));
    }

    // Two pictures saved under one typed name at once: the save dialog asked
    // each time about the file there then, never about the other save's
    // file, so that one stays and the second takes a free name.
    void twoSavesUnderOneTypedNameAtOnceKeepBoth_data()
    {
        QTest::addColumn<bool>("fileThere");
        QTest::newRow("no file of the name") << false;
        QTest::newRow("a file of the name, confirmed for both") << true;
    }
    void twoSavesUnderOneTypedNameAtOnceKeepBoth()
    {
        QFETCH(bool, fileThere);
        m_world.putPictures("未处理原图", 2, true, "u");
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        ManageImagePageState* state = page->state();
        OrderPictureDownloads& downloads = OrderPictureDownloads::of(*state);
        QSignalSpy done(&downloads, &OrderPictureDownloads::downloadsDone);
        const QString typed = inTarget(QStringLiteral("IMG.jpg"));
        if (fileThere)
            put(typed, "to be replaced");
        // Set directly and not through answerFolder, because both dialogs must answer the same
        // full path whatever name was suggested.
        scriptedFileDialog().on("pickSaveFile", [typed](const QVariantList&) { return ChannelReply::success(typed); });
        // Both saves are asked for before runTask waits for either, so the second cannot simply
        // find the first one's finished file.
        auto first = downloads.downloadOne(state->unprocessedList.at(0), false, false);
        auto second = downloads.downloadOne(state->unprocessedList.at(1), false, false);
        QVERIFY(runTask(std::move(first)));
        QVERIFY(runTask(std::move(second)));
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 2, DownloadMs);
        QCOMPARE(done.at(0).at(0).toInt() + done.at(1).at(0).toInt(), 2);
        // The second save must step aside to "IMG(1).jpg" in both rows. Where a file was there
        // before, one save replaces it, as confirmed, and the old file does not count as a third.
        QCOMPARE(savedNames(), QStringList({ "IMG(1).jpg", "IMG.jpg" }));
        for (const QString& name : savedNames()) {
            const QByteArray saved = contentOf(inTarget(name));
            // Rules out that the old file survived under either name. Which picture got which name
            // is left open.
            QVERIFY(!saved.isEmpty() && saved != "to be replaced");
        }
    }

    // A failed one-picture save resumed from the list: a file made at the
    // typed name since is not what the dialog asked about, and stays.
    void aResumedSaveKeepsAFileMadeAtItsNameSince()
    {
        m_world.putPictures("未处理原图", 1, true, "u");
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        ManageImagePageState* state = page->state();
        OrderPictureDownloads& downloads = OrderPictureDownloads::of(*state);
        QSignalSpy done(&downloads, &OrderPictureDownloads::downloadsDone);
        answerFolder(m_target->path());
        {
            // The 3000-byte original cannot be written whole.
            const FileSizeLimit limit(1024);
            QVERIFY(runTask(downloads.downloadOne(state->unprocessedList.first(), false, true)));
            // The wait has to stay inside the block, so that the file is written while the limit
            // holds. The limit ends with the block, and the resumed download below can then write
            // all 3000 bytes.
            QVERIFY(done.wait(DownloadMs));
        }
        QCOMPARE(done.first().at(0).toInt(), 0);
        const TransfersProvider::Task task = queued().first();
        QCOMPARE(task->status, qint64(TransfersModel::Failed));
        // Made after the failure: the user's confirmation in the dialog covered the name as it was
        // then, not this file.
        put(inTarget(QStringLiteral("typed-u0000.jpg")), "made since");
        TransfersProvider::instance().resumeTaskById(task->id);
        // Polls the record itself, since resuming goes through the queue and not through the
        // OrderPictureDownloads object the spy listens to.
        QTRY_COMPARE_WITH_TIMEOUT(task->status, qint64(TransfersModel::Done), DownloadMs);
        QCOMPARE(contentOf(inTarget(QStringLiteral("typed-u0000.jpg"))), QByteArray("made since"));
        QCOMPARE(contentOf(inTarget(QStringLiteral("typed-u0000(1).jpg"))), QByteArray(3000, 'j'));
        // The record must follow the file to its new name; otherwise the transfer list would point
        // at the user's own file.
        QCOMPARE(task->savePath, inTarget(QStringLiteral("typed-u0000(1).jpg")));
    }

    // A name typed up to the longest the file system takes is saved under it.
    void aTypedNameOfTheLongestLengthSaves()
    {
        m_world.putPictures("未处理原图", 1, true, "u");
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        ManageImagePageState* state = page->state();
        OrderPictureDownloads& downloads = OrderPictureDownloads::of(*state);
        QSignalSpy done(&downloads, &OrderPictureDownloads::downloadsDone);
        // 255 bytes with "u0000.jpg" after it.
        answerFolder(m_target->path(), QString(246, QLatin1Char('n')));
        // With 246 + 9 = 255 bytes the name has no room left: a download that first wrote to this
        // name with a suffix added would be refused by the file system.
        QVERIFY(runTask(downloads.downloadOne(state->unprocessedList.first(), false, true)));
        QVERIFY(done.wait(DownloadMs));
        QCOMPARE(done.first().at(0).toInt(), 1);
        const QString name = QString(246, QLatin1Char('n')) + QStringLiteral("u0000.jpg");
        // Measured after encoding, because the file system counts bytes, not characters.
        QCOMPARE(QFile::encodeName(name).size(), 255);
        QCOMPARE(savedNames(), QStringList { name });
        QCOMPARE(contentOf(inTarget(name)), QByteArray(3000, 'j'));
    }

    // The client was killed while a download waited its turn: after the
    // restart it reads as failed and 恢复到队列 makes it, with the order's
    // drive access as it is now (the stored token is long dead).
    void aWaitingDownloadOfAnEarlierRunCanBeResumed_data()
    {
        QTest::addColumn<bool>("highDefinition");
        QTest::newRow("high-definition picture") << true;
        QTest::newRow("sample") << false;
    }
    void aWaitingDownloadOfAnEarlierRunCanBeResumed()
    {
        QFETCH(bool, highDefinition);
        m_world.putPictures("未处理原图", 1, true, "u");
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        ManageImagePageState* state = page->state();
        // Builds the task record without queuing it, which lets the test play the part of the
        // earlier run. The result is empty when no task can be made for the picture.
        const std::optional<TransfersModel> made
            = OrderPictureDownloads::downloadTask(*state->unprocessedList.first(), highDefinition, m_target->path(),
                PicturesWorld::OrderId, QStringLiteral("121.dead-token"), state->orderDirName(), false);
        QVERIFY(made);
        // As the killed run stored it, and as the next run reads it back.
        TransfersProvider& queue = TransfersProvider::instance();
        // Going through toMap and fromMap tests that all a resumed download needs survives being
        // stored. After it the waiting task must read as failed, because nothing is running it any
        // more.
        queue.setFileList({ TransfersModel::fromMap(made->toMap()) });
        const TransfersProvider::Task task = queue.tasks().first();
        QCOMPARE(task->status, qint64(TransfersModel::Failed));
        QVERIFY(queue.canResume(*task));
        queue.resumeTaskById(task->id);
        QTRY_COMPARE_WITH_TIMEOUT(task->status, qint64(TransfersModel::Done), DownloadMs);
        QCOMPARE(savedNames(), QStringList { "u0000.jpg" });
        const QByteArray saved = contentOf(inTarget(QStringLiteral("u0000.jpg")));
        // One comparison serves both rows: the original must equal the drive's bytes and the
        // sample must differ from them.
        QCOMPARE(saved == QByteArray(3000, 'j'), highDefinition);
        // Needed for the sample row, where a missing or empty file would also differ from the
        // original and pass the check above.
        QVERIFY(!saved.isEmpty() && saved != "<missing>");
    }

    // 移除任务 on a download waiting its turn: it is never made.
    void aRemovedWaitingDownloadIsNeverMade()
    {
        m_world.putPictures("未处理原图", 2, true, "u");
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        ManageImagePageState* state = page->state();
        OrderPictureDownloads& downloads = OrderPictureDownloads::of(*state);
        QSignalSpy done(&downloads, &OrderPictureDownloads::downloadsDone);
        for (const auto& picture : state->unprocessedList)
            downloads.originalDownloadList.append(BaiduAndKolvaneUploadModel { picture });
        // Both pictures go into the queue as one batch, and the test does not wait before the
        // removal below, so one of them is still waiting then.
        QCOMPARE(downloads.downloadOriginalPic(true, m_target->path()), 2);
        // The queue runs the last first: the first given waits.
        TransfersProvider::Task waiting;
        for (const TransfersProvider::Task& task : queued()) {
            if (task->status == TransfersModel::Waiting)
                waiting = task;
        }
        QVERIFY(waiting);
        // The title is kept to check afterwards that neither a file nor a task of that name is
        // left.
        const QString name = waiting->title;
        TransfersProvider::instance().removeTasksById(waiting->id);
        QVERIFY(done.wait(DownloadMs));
        // Two pictures were given and one was removed: the batch still ends and reports one saved
        // file, where a count that went on expecting the removed one would leave it open forever.
        QCOMPARE(done.first().at(0).toInt(), 1);
        QCOMPARE(done.first().at(1).toInt(), 1);
        QCOMPARE(savedNames().size(), 1);
        QVERIFY(!savedNames().contains(name));
        QCOMPARE(queued().size(), 1);
        QVERIFY(queued().first()->title != name);
        // A removal by the user is not a failure, so the batch closes with the message for full
        // success.
        QVERIFY(toastTexts(m_window.get()).contains(OrderPictureDownloads::AllDoneText));
    }

    void cancellingTheFolderGivesTheMarksBack()
    {
        m_world.putPictures("未处理原图", 2, true, "u");
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        ManageImagePageState* state = page->state();
        state->unprocessedList.first()->selected.setValue(1);
        // An empty answer from the dialog is a cancel. The picture must then be marked again and
        // the list of pending downloads be empty, so that a second try starts from the same state.
        answerFolder(QString());
        MessageCapture console;
        OrderPictureDownloads& downloads = OrderPictureDownloads::of(*state);
        runTask(downloads.downloadSelected(false));
        QVERIFY(console.contains(QStringLiteral("已取消操作")));
        QCOMPARE(state->unprocessedList.first()->selected.value(), 1);
        QVERIFY(downloads.originalDownloadList.isEmpty());
        QVERIFY(queued().isEmpty());

        // Nothing selected: said so, no dialog.
        state->unprocessedList.first()->selected.setValue(0);
        // The first half of the test recorded a folder dialog; without clearing it the last check
        // could not show that no new one was opened.
        scriptedFileDialog().calls.clear();
        runTask(downloads.downloadSelected(false));
        QVERIFY(toastTexts(m_window.get()).contains(QStringLiteral("请先选择要下载的图片")));
        QVERIFY(scriptedFileDialog().calls.isEmpty());
    }

    void selectAllFollowsTheMarksADownloadTakes_data()
    {
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("downloaded") << false;
        QTest::newRow("folder dialog cancelled") << true;
    }
    void selectAllFollowsTheMarksADownloadTakes()
    {
        QFETCH(bool, cancelled);
        m_world.putPictures("未处理原图", 2, true, "u");
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        QTest::mouseClick(page->selectAllButton(), Qt::LeftButton);
        QCOMPARE(page->selectAllButton()->text(), QStringLiteral("取消全选"));
        answerFolder(cancelled ? QString() : m_target->path());
        runTask(OrderPictureDownloads::of(*page->state()).downloadSelected(false));
        // Lets pending events run first, in case the button's text follows the marks through one.
        QCoreApplication::processEvents();
        // A download takes the marks, so the button offers to select all again; a cancel gives
        // them back, so it goes on offering to clear them.
        QCOMPARE(page->selectAllButton()->text(), cancelled ? QStringLiteral("取消全选") : QStringLiteral("全选"));
        // One press selects everything again after a download, or clears what a cancel left.
        QTest::mouseClick(page->selectAllButton(), Qt::LeftButton);
        // After a download nothing is marked and the press marks all, giving 1. After a cancel all
        // are marked and the press clears them, giving 0.
        for (const auto& picture : page->state()->unprocessedList)
            QCOMPARE(picture->selected.value(), cancelled ? 0 : 1);
    }

    void aPictureWithoutOriginalIsSkippedAndTheRestDownloads()
    {
        m_world.putPictures("未处理原图", 1, true, "u");
        // This picture has no original on the drive, so asking for originals can queue just the
        // other one, although both are marked.
        m_world.putPictures("未处理原图", 1, false, "x");
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        ManageImagePageState* state = page->state();
        for (const auto& p : state->unprocessedList)
            p->selected.setValue(1);
        answerFolder(m_target->path());
        runTask(OrderPictureDownloads::of(*state).downloadSelected(true));
        QCOMPARE(queued().size(), 1);
        QCOMPARE(queued().first()->title, QStringLiteral("u0000.jpg"));
        QVERIFY(toastTexts(m_window.get()).contains(QStringLiteral("原图缺失，请重试")));
    }

    void oneSampleFromTheMenuIsSavedUnderTheTypedName_data()
    {
        QTest::addColumn<bool>("refined");
        QTest::newRow("original") << false;
        QTest::newRow("refined") << true;
    }

    // The save dialog asked before replacing the typed name; any other file,
    // the one of the picture's own name included, stays as it was.
    void oneSampleFromTheMenuIsSavedUnderTheTypedName()
    {
        QFETCH(bool, refined);
        m_world.putPictures(refined ? "已精修" : "未处理原图", 1, true, "s");
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        ManageImagePageState* state = page->state();
        const auto picture = refined ? state->refinedList.first() : state->unprocessedList.first();
        // Two files lie in the folder beforehand: one under the picture's own name, which nobody
        // agreed to replace, and one under the typed name, which the dialog has confirmed.
        put(inTarget(QStringLiteral("s0000.jpg")), "the user's own");
        put(inTarget(QStringLiteral("typed-s0000.jpg")), "to be replaced");
        answerFolder(m_target->path());
        OrderPictureDownloads& downloads = OrderPictureDownloads::of(*state);
        QSignalSpy done(&downloads, &OrderPictureDownloads::downloadsDone);
        QVERIFY(runTask(downloads.downloadOne(picture, refined, false)));
        // The dialog must suggest the picture's own name; the prefix "typed-" is added by the
        // scripted answer.
        QCOMPARE(scriptedFileDialog().calls.first().arguments.value(1).toString(), QStringLiteral("s0000.jpg"));
        QCOMPARE(queued().size(), 1);
        const TransfersProvider::Task task = queued().first();
        // The third argument of downloadOne was false, so this is a sample: it carries a watermark
        // and comes from the compressed folder.
        QVERIFY(task->needWatermark);
        QVERIFY(task->path.contains(QStringLiteral("/压缩/")));
        QCOMPARE(task->savePath, inTarget(QStringLiteral("typed-s0000.jpg")));
        // The row in the list is titled with the typed name and not with the picture's, so that it
        // matches the file on disk.
        QCOMPARE(task->title, QStringLiteral("typed-s0000.jpg"));
        QCOMPARE(task->baiduTask->isRefinedPic, std::optional<bool>(refined));

        QVERIFY(done.wait(DownloadMs));
        QCOMPARE(done.first().at(0).toInt(), 1);
        QCOMPARE(contentOf(inTarget(QStringLiteral("s0000.jpg"))), QByteArray("the user's own"));
        const QByteArray saved = contentOf(inTarget(QStringLiteral("typed-s0000.jpg")));
        QVERIFY(!saved.isEmpty() && saved != "to be replaced" && saved != "<missing>");
        QCOMPARE(savedNames(), QStringList({ "s0000.jpg", "typed-s0000.jpg" }));

        // A cancelled save dialog queues nothing.
        answerFolder(QString());
        QVERIFY(!runTask(downloads.downloadOne(picture, refined, false)));
        // The one task is the finished download from above, which stays in the list.
        QCOMPARE(queued().size(), 1);
    }

    void aDownloadKeepsAFileOfTheSameName_data()
    {
        QTest::addColumn<bool>("firstHighDefinition");
        QTest::newRow("sample beside the high-definition picture") << true;
        QTest::newRow("high-definition picture beside the sample") << false;
    }

    // "下载" into a folder that holds the picture's other download: both stay,
    // the new one under a free name, and its row names it so.
    void aDownloadKeepsAFileOfTheSameName()
    {
        QFETCH(bool, firstHighDefinition);
        m_world.putPictures("未处理原图", 1, true, "u");
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        ManageImagePageState* state = page->state();
        OrderPictureDownloads& downloads = OrderPictureDownloads::of(*state);
        QSignalSpy done(&downloads, &OrderPictureDownloads::downloadsDone);
        answerFolder(m_target->path());
        QByteArray contents[2];
        for (int time = 0; time < 2; ++time) {
            // The second round asks for the other kind: in the first data row that is the original
            // and then the sample, in the second row the reverse.
            const bool highDefinition = time == 0 ? firstHighDefinition : !firstHighDefinition;
            // Marked again in each round, because the download before it took the mark away.
            state->unprocessedList.first()->selected.setValue(1);
            runTask(downloads.downloadSelected(highDefinition));
            // Each round is waited for, so the first file is really in the folder when the second
            // download picks its name.
            QVERIFY(done.wait(DownloadMs));
            QCOMPARE(done.last().at(0).toInt(), 1);
            contents[time]
                = contentOf(inTarget(time == 0 ? QStringLiteral("u0000.jpg") : QStringLiteral("u0000(1).jpg")));
        }
        QCOMPARE(savedNames(), QStringList({ "u0000(1).jpg", "u0000.jpg" }));
        // Read again after both rounds, to show that the second download did not touch the first
        // file.
        QCOMPARE(contentOf(inTarget(QStringLiteral("u0000.jpg"))), contents[0]);
        // The high-definition picture is the drive's original, the sample is not.
        QCOMPARE(contents[firstHighDefinition ? 0 : 1], QByteArray(3000, 'j'));
        QVERIFY(contents[firstHighDefinition ? 1 : 0] != QByteArray(3000, 'j'));
        const QList<TransfersProvider::Task> tasks = queued();
        QCOMPARE(tasks.size(), 2);
        QStringList rows;
        // Title and path are joined so that each pair is compared as a whole: a row titled
        // "u0000.jpg" that pointed at "u0000(1).jpg" would fail.
        for (const TransfersProvider::Task& task : tasks)
            rows << task->title + QLatin1Char('|') + task->savePath;
        rows.sort();
        QCOMPARE(rows,
            QStringList({ QStringLiteral("u0000(1).jpg|") + inTarget(QStringLiteral("u0000(1).jpg")),
                QStringLiteral("u0000.jpg|") + inTarget(QStringLiteral("u0000.jpg")) }));
    }

    // A picture's sample and original share one name; fetched side by side
    // into one folder, neither replaces the other.
    void twoDownloadsOfOneNameAtOnceBothStay()
    {
        m_world.putPictures("未处理原图", 1, true, "u");
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        ManageImagePageState* state = page->state();
        OrderPictureDownloads& downloads = OrderPictureDownloads::of(*state);
        QSignalSpy done(&downloads, &OrderPictureDownloads::downloadsDone);
        downloads.originalDownloadList.append(BaiduAndKolvaneUploadModel { state->unprocessedList.first() });
        QCOMPARE(downloads.downloadOriginalPic(true, m_target->path()), 1);
        // The first call emptied the list, so the picture is added again. The sample counts as a
        // download of its own although picture and folder are the same, so it is queued and not
        // refused as already under way.
        downloads.originalDownloadList.append(BaiduAndKolvaneUploadModel { state->unprocessedList.first() });
        QCOMPARE(downloads.downloadOriginalPic(false, m_target->path()), 1);
        QTRY_VERIFY_WITH_TIMEOUT(done.size() == 2, DownloadMs);
        QCOMPARE(done.at(0).at(0).toInt() + done.at(1).at(0).toInt(), 2);
        QCOMPARE(savedNames(), QStringList({ "u0000(1).jpg", "u0000.jpg" }));
        // Which of the two gets the plain name depends on which is done first, so the sizes are
        // compared as a set: one is 3000, and two members mean that the files differ.
        QSet<qint64> sizes { QFileInfo(inTarget(QStringLiteral("u0000.jpg"))).size(),
            QFileInfo(inTarget(QStringLiteral("u0000(1).jpg"))).size() };
        QVERIFY(sizes.contains(3000));
        QCOMPARE(sizes.size(), 2);
    }

    // A disk that takes no more: the failure says why, not only that it failed.
    void aDownloadTheDiskRefusesSaysWhy()
    {
        m_world.putPictures("未处理原图", 1, true, "u");
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        ManageImagePageState* state = page->state();
        OrderPictureDownloads& downloads = OrderPictureDownloads::of(*state);
        QSignalSpy done(&downloads, &OrderPictureDownloads::downloadsDone);
        answerFolder(m_target->path());
        state->unprocessedList.first()->selected.setValue(1);
        {
            // The 3000-byte original cannot be written whole.
            const FileSizeLimit limit(1024);
            runTask(downloads.downloadSelected(true));
            // Waited for inside the block, while the limit still holds.
            QVERIFY(done.wait(DownloadMs));
        }
        QCOMPARE(done.first().at(0).toInt(), 0);
        QCOMPARE(queued().first()->status, qint64(TransfersModel::Failed));
        // The system reports EFBIG when a file would grow past the limit. The toast must carry
        // that text in brackets after the general message.
        const QString shown
            = OrderPictureDownloads::FailedText + QStringLiteral("（") + qt_error_string(EFBIG) + QStringLiteral("）");
        QVERIFY2(toastTexts(m_window.get()).contains(shown), qPrintable(toastTexts(m_window.get()).join(" | ")));
        // The bytes written before the refusal must not stay behind, neither under the picture's
        // name nor as a hidden file.
        QVERIFY(savedNames().isEmpty());
    }

    // A folder that takes no file: the failure names the system's reason, the
    // row shows that nothing reached the folder, and 恢复到队列, failing
    // again, says the same with the picture's name.
    void aDownloadTheFolderRefusesSaysWhyAndShowsNothingWritten_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::newRow("read-only folder") << "read-only";
        QTest::newRow("deleted folder") << "deleted";
        QTest::newRow("full disk") << "full";
    }
    void aDownloadTheFolderRefusesSaysWhyAndShowsNothingWritten()
    {
        QFETCH(QString, folder);
        m_world.putPictures("未处理原图", 1, true, "u");
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        ManageImagePageState* state = page->state();
        // A folder inside the temporary one, so that it can be locked, deleted or mounted over
        // while the temporary folder itself stays usable.
        const QString target = inTarget(QStringLiteral("chosen"));
        QVERIFY(QDir().mkpath(target));
        // Declared out here so that the mount lasts through the retry at the end and is undone on
        // each way out of the function.
        std::unique_ptr<ScratchMount> disk;
        int error = 0;
        if (folder == "read-only") {
            QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            // The error is found by trying and not assumed, because it depends on the rights of
            // the process: 0 means that the file was created in spite of the permissions.
            error = creatingFails(target);
            if (error == 0) {
                // Rights that ignore folder permissions: a read-only file system then.
                disk = std::make_unique<ScratchMount>(target, "size=64k", MS_RDONLY);
                if (!disk->mounted())
                    QSKIP("no read-only folder can be made here");
                // Asked again, because a read-only file system refuses with another error than a
                // folder without write permission.
                error = creatingFails(target);
            }
        } else if (folder == "deleted") {
            QVERIFY(QDir(target).removeRecursively());
            error = ENOENT;
        } else {
            disk = std::make_unique<ScratchMount>(target, "size=8k", 0);
            if (!disk->mounted())
                QSKIP("a small full disk needs the right to mount one");
            error = fillUp(target);
        }
        // Makes sure that the folder really refuses files; otherwise the test would expect a
        // reason that no download can give.
        QVERIFY(error != 0);
        const QString reason = qt_error_string(error);
        // On the full disk this holds the filler file; in the other two cases it is empty, as a
        // deleted folder lists nothing. Comparing with it later shows that a failed download left
        // nothing behind.
        const QStringList before = QDir(target).entryList(QDir::Files | QDir::Hidden);

        OrderPictureDownloads& downloads = OrderPictureDownloads::of(*state);
        QSignalSpy done(&downloads, &OrderPictureDownloads::downloadsDone);
        answerFolder(target);
        state->unprocessedList.first()->selected.setValue(1);
        runTask(downloads.downloadSelected(true));
        QVERIFY(done.wait(DownloadMs));
        QCOMPARE(done.first().at(0).toInt(), 0);
        const TransfersProvider::Task task = queued().first();
        QCOMPARE(task->status, qint64(TransfersModel::Failed));
        const QString shown = OrderPictureDownloads::FailedText + QStringLiteral("（") + reason + QStringLiteral("）");
        QVERIFY2(toastTexts(m_window.get()).contains(shown), qPrintable(toastTexts(m_window.get()).join(" | ")));
        // Zero percent although the picture may have come from the drive: the row counts what
        // reached the folder.
        QCOMPARE(TransferTaskModel::statusText(*task), QStringLiteral("下载失败 0 % "));
        QCOMPARE(QDir(target).entryList(QDir::Files | QDir::Hidden), before);

        // Tried again from the transfer list, over whatever page is open.
        OverlayHost::setRoot(m_window.get());
        const auto noRoot = qScopeGuard([] { OverlayHost::resetForTest(); });
        TransfersProvider& queue = TransfersProvider::instance();
        QVERIFY(queue.canResume(*task));
        queue.resumeTaskById(task->id);
        // The status already reads Failed before the retry, so waiting for that would return at
        // once. The queue coming to rest shows that the retry is over.
        QTRY_VERIFY_WITH_TIMEOUT(!queue.isTransferring(), DownloadMs);
        QCOMPARE(task->status, qint64(TransfersModel::Failed));
        // The wording differs from the first failure: started from the list, the message has to
        // say which picture it is about, since no page gives the context.
        const QString again
            = TransfersProvider::DownloadFailedText + QStringLiteral("：u0000.jpg（") + reason + QStringLiteral("）");
        QTRY_VERIFY2(toastTexts(m_window.get()).contains(again), qPrintable(toastTexts(m_window.get()).join(" | ")));
        QCOMPARE(TransferTaskModel::statusText(*task), QStringLiteral("下载失败 0 % "));
        QCOMPARE(QDir(target).entryList(QDir::Files | QDir::Hidden), before);
    }

    void aPictureDownloadedAgainHasOneRow()
    {
        m_world.putPictures("未处理原图", 1, true, "u");
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        ManageImagePageState* state = page->state();
        OrderPictureDownloads& downloads = OrderPictureDownloads::of(*state);
        QSignalSpy done(&downloads, &OrderPictureDownloads::downloadsDone);
        answerFolder(m_target->path());
        for (int time = 1; time <= 2; ++time) {
            // Both rounds go to the same typed path. The first is finished by the time the second
            // starts, so the second is a new download and not refused as a repeat of a running
            // one.
            QVERIFY(runTask(downloads.downloadOne(state->unprocessedList.first(), false, true)));
            QVERIFY(done.wait(DownloadMs));
            // One row, finished: the earlier download's record is not left behind or taken over.
            QCOMPARE(queued().size(), 1);
            QCOMPARE(queued().first()->status, qint64(TransfersModel::Done));
        }
    }

    void aDriveNameWithADirectionOverrideIsSavedAsItReads()
    {
        // Shown with the override, "live\u202E6gpj.exe_0000.jpg" would read "live6gpj.exe_0000.jpg" backwards.
        m_world.putPictures("未处理原图", 1, true, QStringLiteral("live\u202E6gpj.exe_"));
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        ManageImagePageState* state = page->state();
        // The suggested name taken as it is.
        answerFolder(m_target->path(), QString());
        QVERIFY(runTask(OrderPictureDownloads::of(*state).downloadOne(state->unprocessedList.first(), false, false)));
        // The override character must be gone from the suggestion, the title and the path alike,
        // so that the name reads the same in each place and shows its real ending, ".jpg".
        QCOMPARE(
            scriptedFileDialog().calls.first().arguments.value(1).toString(), QStringLiteral("live6gpj.exe_0000.jpg"));
        QCOMPARE(queued().size(), 1);
        QCOMPARE(queued().first()->title, QStringLiteral("live6gpj.exe_0000.jpg"));
        QCOMPARE(queued().first()->savePath, m_target->path() + QStringLiteral("/live6gpj.exe_0000.jpg"));
    }

    void copyingTheNamesOfThePicturesToRefine()
    {
        m_world.putPictures("待精修", 2, true, "b");
        ManageImagePage* page = openLoaded();
        QVERIFY(page);
        const QString text = OrderPictureDownloads::of(*page->state()).copyBoughtFileName();
        // Each name is followed by a comma, the last one too. The returned text and the clipboard
        // must be the same.
        QCOMPARE(text, QStringLiteral("b0000.jpg,b0001.jpg,"));
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        QVERIFY(toastTexts(m_window.get()).contains(QStringLiteral("已复制文件名")));
    }
};

// The class with Q_OBJECT is defined in a source file and not in a header, so its moc output has
// to be included after it, below.
KOLVANE_TEST_CLASS(TestOrderPictureDownloads)
#include "test_order_picture_downloads.moc"
