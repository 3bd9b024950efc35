// Upload of a file to the loopback drive double through the drive's three
// steps, against `curl --data-binary` of the same bytes to the same double,
// side by side in one run. Target: at least 0.7 × curl's throughput.

#include "DriveDouble.h"
#include "services/core/GlobalData.h"
#include "services/core/Settings.h"
#include "services/core/TlsTrust.h"
#include "services/drive/BaiduDiskManager.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>

namespace {
const QString Token = QStringLiteral("121.bench-upload-token");

// What the run is doing, for the watchdog's message.
std::atomic<const char*> step { "starting" };
std::atomic<int> stepRound { 0 };

void enter(const char* what, int round = 0)
{
    stepRound = round;
    step = what;
}

// Ends a run that has not finished within the limit, naming the step it hung
// in: a run that never ends tells nothing.
void startWatchdog(int seconds)
{
    std::thread([seconds] {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        std::fprintf(stderr, "bench_drive_upload: no result within %d s; stopped while %s (round %d)\n", seconds,
            step.load(), stepRound.load() + 1);
        std::fflush(stderr);
        std::_Exit(3);
    }).detach();
}

double timeCurl(const DriveDouble& drive, const QString& path)
{
    QElapsedTimer timer;
    timer.start();
    QProcess process;
    // curl runs in its own process; the double answers on this loop, which
    // runs until curl has ended whichever way (an ended process is not
    // waited for again).
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    // Without "Expect:" curl waits a second for a "100 Continue" the double never sends.
    process.start(QStringLiteral("curl"),
        { QStringLiteral("-s"), QStringLiteral("-o"), QStringLiteral("/dev/null"), QStringLiteral("-H"),
            QStringLiteral("Expect:"), QStringLiteral("--cacert"), drive.caFile(), QStringLiteral("--data-binary"),
            QLatin1Char('@') + path, drive.baseUrl().toString() + QStringLiteral("sink") });
    if (process.state() != QProcess::NotRunning)
        loop.exec();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "bench_drive_upload: curl failed: %s (exit %d)\n", qPrintable(process.errorString()),
            process.exitCode());
        return -1;
    }
    return timer.nsecsElapsed() / 1e6;
}

double timeUpload(const QString& path, int round)
{
    BaiduDiskManager manager(Token);
    QElapsedTimer timer;
    timer.start();
    QString error;
    // The parts start once the digests are made and the upload is pre-created.
    double partsFrom = -1;
    auto progress = [&timer, &partsFrom](double, bool) {
        if (partsFrom < 0)
            partsFrom = timer.nsecsElapsed() / 1e6;
    };
    const auto entry = QCoro::waitFor(
        manager.uploadFile(path, progress, QStringLiteral("apps/Ostrela/bench/%1.bin").arg(round), &error));
    if (!entry) {
        std::fprintf(stderr, "bench_drive_upload: the upload failed: %s\n", qPrintable(error));
        return -1;
    }
    const double total = timer.nsecsElapsed() / 1e6;
    std::printf("  round %d: digests and pre-create %.0f ms, parts and create %.0f ms\n", round + 1, partsFrom,
        total - partsFrom);
    return total;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    startWatchdog(60);
    const qint64 mib = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 200;
    // The double runs on a thread of its own, as a remote drive would run
    // apart from the client: curl and our upload then both meet the same
    // server, and the double's own work (its part digests, its check of the
    // whole file) is not taken out of the client's thread.
    QThread serverThread;
    serverThread.start();
    QObject serverSide;
    serverSide.moveToThread(&serverThread);
    auto onServer = [&serverSide](const std::function<void()>& work) {
        QMetaObject::invokeMethod(&serverSide, work, Qt::BlockingQueuedConnection);
    };
    std::unique_ptr<DriveDouble> server;
    QString error;
    bool started = false;
    onServer([&] {
        server = std::make_unique<DriveDouble>();
        started = server->start(0, &error);
        if (!started)
            return;
        server->addAccount(Token);
        server->server().on("POST", QStringLiteral("/sink"),
            [](const RecordedRequest& r) { return SandboxResponse::json(QByteArray::number(r.body.size())); });
    });
    auto stopServer = qScopeGuard([&] {
        onServer([&] { server.reset(); });
        serverThread.quit();
        serverThread.wait();
    });
    if (!started || !TlsTrust::install(server->caFile(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    const DriveDouble& drive = *server;
    qputenv("KOLVANE_DRIVE_API_URL", drive.baseUrl().toString().toUtf8());
    qputenv("KOLVANE_DRIVE_UPLOAD_URL", drive.baseUrl().toString().toUtf8());
    Settings::resetForTest();
    GlobalData::baiduDiskVipType = 0;

    enter("writing the file");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("upload.bin"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return 2;
        QByteArray chunk(1 << 20, Qt::Uninitialized);
        for (qint64 i = 0; i < mib; ++i) {
            for (qsizetype j = 0; j < chunk.size(); j += 4)
                *reinterpret_cast<quint32*>(chunk.data() + j) = static_cast<quint32>(i * 2246822519u + j);
            file.write(chunk);
        }
    }
    double bestCurl = 1e18;
    double bestOurs = 1e18;
    for (int round = 0; round < 3; ++round) {
        enter("sending with curl", round);
        const double curl = timeCurl(drive, path);
        enter("uploading through the drive's three steps", round);
        const double ours = timeUpload(path, round);
        if (curl < 0 || ours < 0) {
            std::fprintf(stderr, "a transfer failed\n");
            return 2;
        }
        bestCurl = std::min(bestCurl, curl);
        bestOurs = std::min(bestOurs, ours);
        onServer([&] {
            server->clearRecords();
            server->server().clearRequests();
        });
    }
    const double ratio = bestCurl / bestOurs;
    std::printf("upload of %lld MiB: %.0f ms (%.0f MiB/s); curl: %.0f ms (%.0f MiB/s); throughput ratio %.2f "
                "(target >= 0.70)\n",
        static_cast<long long>(mib), bestOurs, mib * 1000.0 / bestOurs, bestCurl, mib * 1000.0 / bestCurl, ratio);
    return ratio >= 0.7 ? 0 : 1;
}
