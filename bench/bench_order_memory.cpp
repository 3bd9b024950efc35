// Peak resident memory of the client with an order of 2000 pictures open on
// its pictures page and the first screen of tiles shown: the listing fetched
// and sorted, the first tab's list painted, every visible tile fetched from
// the drive double and decoded. The double runs in a child process so that
// its files are not counted. Also prints the peak of the bare Qt application
// (a shown empty window) measured in the same process before, as a reference.
// Target: at most 120 MiB.

#include "BenchSupport.h"
#include "DriveAuthEndpoint.h"
#include "DriveDouble.h"
#include "demo/DriveDemo.h"
#include "pages/orderPages/manageImage/ManageImagePageState.h"
#include "services/core/Settings.h"
#include "services/core/TlsTrust.h"
#include "services/drive/BaiduDiskManager.h"
#include "services/drive/HiveServe.h"

#include <QApplication>
#include <QCoroTask>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {
constexpr int Pictures = 2000;
constexpr double TargetMiB = 120;
const QString Order = QStringLiteral("20251201_周以安");

double peakMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

// The child: the drive double with the order's pictures (each compressed copy
// with its original), its address, certificate and token on three lines.
int serveDouble()
{
    DriveDouble drive;
    QString error;
    if (!drive.start(0, &error)) {
        std::fprintf(stderr, "bench_order_memory: %s\n", qPrintable(error));
        return 2;
    }
    const QString token = bench::putOrderPictures(drive, Order, { 1400, 40, 60, 200, 300 });
    std::printf("%s\n%s\n%s\n", qPrintable(drive.baseUrl().toString()), qPrintable(drive.caFile()), qPrintable(token));
    std::fflush(stdout);
    return QCoreApplication::exec();
}
} // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir home;
    bench::useHome(home.path());
    if (argc > 1 && qstrcmp(argv[1], "--double") == 0) {
        QCoreApplication app(argc, argv);
        return serveDouble();
    }
    QApplication app(argc, argv);
    {
        QWidget bare;
        bare.resize(1000, 600);
        bare.show();
        bare.repaint();
    }
    const double bareMiB = peakMiB();

    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--double") });
    QStringList lines;
    while (lines.size() < 3 && child.waitForReadyRead(60000)) {
        while (child.canReadLine() && lines.size() < 3)
            lines.append(QString::fromUtf8(child.readLine()).trimmed());
    }
    if (lines.size() < 3) {
        std::fprintf(stderr, "bench_order_memory: the drive double did not start\n");
        return 2;
    }
    qputenv("KOLVANE_DRIVE_API_URL", lines.at(0).toUtf8());
    qputenv("KOLVANE_DRIVE_UPLOAD_URL", lines.at(0).toUtf8());
    Settings::resetForTest();
    QString error;
    HiveServe pictureBoxes;
    if (!TlsTrust::install(lines.at(1), &error) || !QCoro::waitFor(pictureBoxes.init(&error))) {
        std::fprintf(stderr, "bench_order_memory: %s\n", qPrintable(error));
        return 2;
    }

    auto manager = std::make_shared<BaiduDiskManager>(lines.at(2));
    const QList<DriveFileEntry> listing = QCoro::waitFor(manager->getImgList(Pictures * 2, Order, true));
    ManageImagePageState state;
    state.sortListing(listing);
    state.getOriginalPicList();
    DriveThumbnails thumbnails;
    thumbnails.setDrive(manager);
    bench::FirstTab tab(&state, &thumbnails, QSize(1000, 600));
    const int shown = tab.shownRows();
    const int ready = tab.waitForTiles();
    tab.view.viewport()->repaint();
    const double peak = peakMiB();
    child.kill();
    child.waitForFinished();
    std::printf("order of %lld entries open, first tab %d pictures, %d of %d tiles shown\n",
        static_cast<long long>(listing.size()), tab.rows(), ready, shown);
    std::printf("peak resident memory: %.1f MiB (target <= %.0f); bare Qt application with a window: %.1f MiB\n", peak,
        TargetMiB, bareMiB);
    return ready >= shown && shown > 0 && peak <= TargetMiB ? 0 : 1;
}
