// The transfer queue under load: 1000 tasks in the list while a 1 GiB drive
// download runs through it. Prints how often the list went to the
// credential store (target: at most once a second from progress) and the
// longest time the window's event loop was held, against the same download
// made without the queue in the same run (the drive service's own final
// read and write of the file is in both), overall and at the download's end,
// where the file is flushed to disk and put in place (target: 50 ms). Needs a Secret Service, as the
// tests do (scripts/test.sh starts one; or run inside dbus-run-session with
// an unlocked gnome-keyring).
//
//   bench_transfer_queue [MiB] [tasks]

#include "DriveDouble.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "provider/TransfersProvider.h"
#include "services/core/GlobalData.h"
#include "services/core/Settings.h"
#include "services/core/Storage.h"
#include "services/core/TlsTrust.h"
#include "services/drive/BaiduDiskManager.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <future>

namespace {
const QString Token = QStringLiteral("121.bench-queue-token");

struct Drive {
    QString caFile;
    QString baseUrl;
    DriveFileEntry entry;
};

// The double answers from a thread of its own, so its serving is not
// counted against the client's loop.
Drive startDrive(QThread& thread, qint64 bytes)
{
    std::promise<Drive> ready;
    auto started = ready.get_future();
    QObject::connect(&thread, &QThread::started, [&ready, bytes] {
        auto* drive = new DriveDouble;
        QObject::connect(QThread::currentThread(), &QThread::finished, drive, &QObject::deleteLater);
        QString error;
        Drive out;
        if (drive->start(0, &error)) {
            drive->addAccount(Token);
            QByteArray content(bytes, Qt::Uninitialized);
            for (qint64 i = 0; i + 8 <= bytes; i += 4096)
                *reinterpret_cast<quint64*>(content.data() + i) = static_cast<quint64>(i) * 2654435761u;
            drive->putFile(Token, QStringLiteral("/apps/Ostrela/bench/big.bin"), content);
            const auto node = drive->node(Token, QStringLiteral("/apps/Ostrela/bench/big.bin"));
            out.caFile = drive->caFile();
            out.baseUrl = drive->baseUrl().toString();
            if (node) {
                out.entry.fsId = node->fsId;
                out.entry.path = node->path;
                out.entry.serverFilename = QStringLiteral("big.bin");
                out.entry.size = bytes;
            }
        } else {
            std::fprintf(stderr, "%s\n", qPrintable(error));
        }
        ready.set_value(out);
    });
    thread.start();
    return started.get();
}

// Measures the longest gap between two turns of the event loop.
class LoopProbe : public QObject {
public:
    LoopProbe()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_last);
            if (m_ending)
                m_longestAtEnd = std::max(m_longestAtEnd, now - m_last);
            m_last = now;
        });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_longestAtEnd = 0;
        m_ending = false;
        m_timer.start(0);
    }
    // From here on gaps count as the download's end too: its last share
    // arrived, and what is left is the file put in place.
    void markEnd() { m_ending = true; }
    double stop()
    {
        m_timer.stop();
        return m_longest / 1e6;
    }
    double longestAtEnd() const { return m_longestAtEnd / 1e6; }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
    qint64 m_longestAtEnd = 0;
    bool m_ending = false;
};
} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 mib = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 1024;
    const int taskCount = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 1000;

    QThread driveThread;
    // However the run ends, the double's thread ends before it is destroyed.
    struct Stop {
        QThread& thread;
        ~Stop()
        {
            thread.quit();
            thread.wait();
        }
    } stopDrive { driveThread };
    const Drive drive = startDrive(driveThread, mib * 1024 * 1024);
    QString error;
    if (drive.baseUrl.isEmpty() || !TlsTrust::install(drive.caFile, &error)) {
        std::fprintf(stderr, "the drive double did not start %s\n", qPrintable(error));
        return 2;
    }
    qputenv("KOLVANE_DRIVE_API_URL", drive.baseUrl.toUtf8());
    qputenv("KOLVANE_DRIVE_UPLOAD_URL", drive.baseUrl.toUtf8());
    Settings::resetForTest();

    TestPluginHost host;
    Storage::resetForTest(QStringLiteral("kolvanedisk-bench-transfer-queue"));
    runTask(Storage::init());
    if (!Storage::credentialStoreAvailable()) {
        std::fprintf(stderr, "no credential store: run inside a Secret Service session\n");
        return 2;
    }
    QTemporaryDir dir;
    LoopProbe probe;

    // Bare: the same download straight through the drive service.
    probe.start();
    QElapsedTimer bareClock;
    bareClock.start();
    {
        BaiduDiskManager manager(Token);
        const bool ok = runTask(manager.downloadBaiduDiskFileToLocal(
            drive.entry, false,
            [&probe](double fraction, bool) {
                if (fraction >= 0.99)
                    probe.markEnd();
            },
            dir.filePath(QStringLiteral("bare.bin")), 0));
        if (!ok) {
            std::fprintf(stderr, "the bare download failed\n");
            return 2;
        }
    }
    const double bareSeconds = bareClock.elapsed() / 1000.0;
    const double bareLongest = probe.stop();
    const double bareAtEnd = probe.longestAtEnd();
    QFile::remove(dir.filePath(QStringLiteral("bare.bin")));

    // Through the queue, with the list full of other tasks.
    TransfersProvider& queue = TransfersProvider::instance();
    QList<TransfersModel> others;
    for (int i = 0; i < taskCount - 1; ++i) {
        TransfersModel task;
        task.id = QStringLiteral("other-%1").arg(i);
        task.orderId = 1;
        task.title = QStringLiteral("picture-%1.jpg").arg(i);
        task.path = QStringLiteral("/apps/Ostrela/1_bench/原图/picture-%1.jpg").arg(i);
        task.savePath = dir.filePath(task.title);
        task.status = TransfersModel::Done;
        task.imgSize = 100;
        task.imgSent = 100;
        task.modifyTime = 1700000000 + i;
        others.append(task);
    }
    queue.setFileList(others);
    runTask(queue.flush());

    auto task = std::make_shared<TransfersModel>();
    task->id = QStringLiteral("1-big-false");
    task->isBaiduDisk = true;
    task->orderId = 1;
    task->title = QStringLiteral("big.bin");
    task->path = drive.entry.path;
    task->savePath = dir.filePath(QStringLiteral("queued.bin"));
    task->imgSize = 1;
    task->modifyTime = 1800000000;
    BaiduTransferTask driveTask;
    driveTask.accessToken = Token;
    driveTask.file = drive.entry;
    task->baiduTask = driveTask;

    QList<TransfersProvider::Task> tasks;
    tasks.append(task);
    int reports = 0;
    QObject::connect(
        &queue, &TransfersProvider::taskChanged, [&reports, &probe, task](const TransfersProvider::Task& one) {
            ++reports;
            if (one == task && task->imgSent >= 99)
                probe.markEnd();
        });
    const int writesBefore = queue.storeWrites();
    probe.start();
    QElapsedTimer clock;
    clock.start();
    runTask(queue.startDownloadTask(tasks));
    const double seconds = clock.elapsed() / 1000.0;
    const double longest = probe.stop();
    const double atEnd = probe.longestAtEnd();
    const int writes = queue.storeWrites() - writesBefore;
    const bool downloaded = task->status == TransfersModel::Done;
    const int reportsDuringDownload = reports;

    // The queue's own work per progress report, timed alone: the merge into
    // the 1000-task list and, when due, the start of a store write.
    double slowestReport = 0;
    task->status = TransfersModel::Running;
    for (int i = 0; i < 2000; ++i) {
        task->imgSent = i;
        task->imgSize = 100000;
        QElapsedTimer one;
        one.start();
        queue.updateData(task);
        slowestReport = std::max(slowestReport, one.nsecsElapsed() / 1e6);
        if (i % 200 == 0)
            QCoreApplication::processEvents();
    }
    QElapsedTimer writeClock;
    writeClock.start();
    auto flushing = queue.flush(); // runs until the store is asked, then waits
    const double writeStart = writeClock.nsecsElapsed() / 1e6;
    runTask(std::move(flushing));
    // What follows the worker's writing out on the loop: the text taken into
    // the preferences and handed to the credential store.
    QStringList parts;
    for (const TransfersProvider::Task& one : queue.tasks())
        parts.append(QString::fromStdString(one->toMap().dump()));
    const QString text = QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
    QElapsedTimer handClock;
    handClock.start();
    auto handing = Storage::setText(QStringLiteral("TransferList"), text);
    const double handOver = handClock.nsecsElapsed() / 1e6;
    runTask(std::move(handing));

    std::printf("download %lld MiB with %d tasks in the list: %s in %.1f s (bare %.1f s)\n",
        static_cast<long long>(mib), taskCount, downloaded ? "done" : "FAILED", seconds, bareSeconds);
    std::printf("progress reports %d, list stored %d times = %.2f per second (target <= 1 + status changes)\n",
        reportsDuringDownload, writes, writes / std::max(seconds, 0.001));
    std::printf("longest event-loop gap: through the queue %.1f ms, bare %.1f ms\n", longest, bareLongest);
    std::printf("longest event-loop gap at the end (from 99 %% on, the file put in place): through the queue "
                "%.1f ms, bare %.1f ms (target <= 50)\n",
        atEnd, bareAtEnd);
    std::printf("queue's own work on the loop: slowest progress report %.2f ms, a store write %.2f ms before "
                "writing out on a worker and %.2f ms after it (%lld KiB)\n",
        slowestReport, writeStart, handOver, static_cast<long long>(text.toUtf8().size() / 1024));
    runTask(Storage::remove(QStringLiteral("TransferList")));
    // Whether the download was done, as it was when it ended: the timing of
    // reports above set the task running again.
    const bool ok = downloaded && writes <= seconds + 3 && std::max(slowestReport, writeStart) <= 16
        && std::max(atEnd, bareAtEnd) <= 50;
    return ok ? 0 : 1;
}
