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
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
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
    const auto entry
        = QCoro::waitFor(manager.uploadFile(path, {}, QStringLiteral("apps/Ostrela/bench/%1.bin").arg(round), &error));
    if (!entry) {
        std::fprintf(stderr, "bench_drive_upload: the upload failed: %s\n", qPrintable(error));
        return -1;
    }
    return timer.nsecsElapsed() / 1e6;
}
} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    startWatchdog(60);
    const qint64 mib = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 200;
    DriveDouble drive;
    QString error;
    if (!drive.start(0, &error) || !TlsTrust::install(drive.caFile(), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    drive.addAccount(Token);
    drive.server().on("POST", QStringLiteral("/sink"),
        [](const RecordedRequest& r) { return SandboxResponse::json(QByteArray::number(r.body.size())); });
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
        drive.clearRecords();
        drive.server().clearRequests();
    }
    const double ratio = bestCurl / bestOurs;
    std::printf("upload of %lld MiB: %.0f ms (%.0f MiB/s); curl: %.0f ms (%.0f MiB/s); throughput ratio %.2f "
                "(target >= 0.70)\n",
        static_cast<long long>(mib), bestOurs, mib * 1000.0 / bestOurs, bestCurl, mib * 1000.0 / bestCurl, ratio);
    return ratio >= 0.7 ? 0 : 1;
}
