// The order pictures page's first tab: from a listing of 2000 drive entries
// in hand to the first tab painted (sorted into the five lists, the tabs
// filled as the refreshes fill them, the list view painted), against a bare
// QListView over the same 2000 names, side by side, best of several rounds.
// Then the tiles: how many drive requests each uncached tile costs, and that
// tiles already in the picture cache cost none.

#include "BenchSupport.h"
#include "DriveAuthEndpoint.h"
#include "DriveDouble.h"
#include "demo/DriveDemo.h"
#include "pages/orderPages/manageImage/ManageImagePageState.h"
#include "pages/orderPages/manageImage/PictureDelegate.h"
#include "pages/orderPages/manageImage/PictureListModel.h"
#include "services/core/Settings.h"
#include "services/core/TlsTrust.h"
#include "services/drive/BaiduDiskManager.h"
#include "services/drive/HiveServe.h"
#include "widgets/baidu/DriveThumbnails.h"

#include <QApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QListView>
#include <QPixmap>
#include <QStringListModel>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>

namespace {
constexpr int Entries = 2000;
constexpr double TargetRatio = 1.5;
const QString Order = QStringLiteral("20251201_周以安");

using bench::spin;

template <typename T> T wait(QCoro::Task<T>&& task) { return QCoro::waitFor(std::move(task)); }

// Wall time and this thread's processor time. On a busy machine the
// processor time is the steadier figure: the wall clock also counts the time
// other programs had the core.
class Stopwatch {
public:
    Stopwatch()
    {
        m_wall.start();
        m_cpu0 = cpuNs();
    }
    double wallMs() const { return m_wall.nsecsElapsed() / 1e6; }
    double cpuMs() const { return (cpuNs() - m_cpu0) / 1e6; }

private:
    static qint64 cpuNs()
    {
        timespec now {};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
    }
    QElapsedTimer m_wall;
    qint64 m_cpu0 = 0;
};

struct Best {
    double wall = 1e9;
    double cpu = 1e9;
    void take(double w, double c)
    {
        wall = std::min(wall, w);
        cpu = std::min(cpu, c);
    }
};

// Where our time goes: the sort, the tab fillers, the view built and shown, the paint.
struct Stages {
    Best sort, fill, view, paint;
};

void bareRound(QList<DriveFileEntry> listing, Best* best)
{
    listing.detach();
    const Stopwatch t;
    // The same items: one row per entry, named as the drive names it.
    QStringList names;
    names.reserve(listing.size());
    for (const DriveFileEntry& e : listing)
        names.append(e.fileName());
    QListView view;
    QStringListModel model(names);
    view.setUniformItemSizes(true);
    view.setModel(&model);
    view.resize(1000, 700);
    view.show();
    // Painted now, whatever the window system's exposure.
    const QPixmap shot = view.grab();
    best->take(t.wallMs(), t.cpuMs());
}

void oursRound(QList<DriveFileEntry> listing, DriveThumbnails* thumbnails, int* rows, Best* best, Stages* stages)
{
    // The listing arrives as the drive's reply makes it: a list of its own.
    listing.detach();
    const Stopwatch t;
    ManageImagePageState state;
    state.sortListing(std::move(listing));
    const double sortedWall = t.wallMs(), sortedCpu = t.cpuMs();
    // What the three refreshes do once their second has passed.
    state.getOriginalPicList();
    state.getOriginalPicList(true);
    state.getOriginalPicList(false, true);
    state.getOriginalPicList(false, true, true);
    state.showNextRefinedPage();
    const double filledWall = t.wallMs(), filledCpu = t.cpuMs();
    QListView view;
    PictureListModel model;
    PictureDelegate delegate(&state, &model, thumbnails, false);
    view.setUniformItemSizes(true);
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    model.setPictures(state.originalTabList);
    view.resize(1000, 700);
    view.show();
    const double shownWall = t.wallMs(), shownCpu = t.cpuMs();
    const QPixmap shot = view.grab();
    const double wall = t.wallMs(), cpu = t.cpuMs();
    *rows = model.rowCount();
    best->take(wall, cpu);
    stages->sort.take(sortedWall, sortedCpu);
    stages->fill.take(filledWall - sortedWall, filledCpu - sortedCpu);
    stages->view.take(shownWall - filledWall, shownCpu - filledCpu);
    stages->paint.take(wall - shownWall, cpu - shownCpu);
}
} // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_DOCUMENTS_DIR", (home.path() + "/docs").toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;

    DriveDouble drive;
    QString error;
    if (!drive.start(0, &error) || !TlsTrust::install(drive.caFile(), &error)) {
        std::fprintf(stderr, "bench_manage_image: %s\n", qPrintable(error));
        return 2;
    }
    qputenv("KOLVANE_DRIVE_API_URL", drive.baseUrl().toString().toUtf8());
    qputenv("KOLVANE_DRIVE_UPLOAD_URL", drive.baseUrl().toString().toUtf8());
    Settings::resetForTest();
    HiveServe pictureBoxes;
    if (!wait(pictureBoxes.init(&error))) {
        std::fprintf(stderr, "bench_manage_image: %s\n", qPrintable(error));
        return 2;
    }

    const QString token = bench::putOrderPictures(drive, Order, { 1000, 20, 40, 140, 200 });
    auto manager = std::make_shared<BaiduDiskManager>(token);
    const QList<DriveFileEntry> listing = wait(manager->getImgList(Entries, Order, true));
    std::printf("listing: %lld entries in %lld requests\n", static_cast<long long>(listing.size()),
        static_cast<long long>(drive.acceptedWith(QStringLiteral("imagelist")).size()));

    Best bare;
    Best ours;
    Stages stages;
    int rows = 0;
    for (int round = 0; round < rounds; ++round) {
        bareRound(listing, &bare);
        DriveThumbnails idle; // no drive: tiles stay placeholders, nothing fetched while timed
        oursRound(listing, &idle, &rows, &ours, &stages);
        spin([] { return true; });
    }
    const double ratio = ours.cpu / bare.cpu;
    std::printf("first tab painted (%d rows of %d entries), best of %d:\n"
                "  processor time: ours %.2f ms, bare QListView %.2f ms, ratio %.2f (target <= %.1f)\n"
                "  wall time:      ours %.2f ms, bare QListView %.2f ms, ratio %.2f\n",
        rows, Entries, rounds, ours.cpu, bare.cpu, ratio, TargetRatio, ours.wall, bare.wall, ours.wall / bare.wall);
    std::printf("  ours by step (processor ms): sort %.2f, tabs filled %.2f, view shown %.2f, painted %.2f\n",
        stages.sort.cpu, stages.fill.cpu, stages.view.cpu, stages.paint.cpu);

    // Tiles: the first painted screen fetched (at most two drive requests per
    // tile: the download address, then the file), then painted again from the cache.
    int tiles = 0;
    int requests = 0;
    int cachedRequests = 0;
    for (int pass = 0; pass < 2; ++pass) {
        drive.clearRecords();
        DriveThumbnails thumbnails;
        thumbnails.setDrive(manager);
        ManageImagePageState state;
        state.sortListing(listing);
        state.getOriginalPicList();
        bench::FirstTab tab(&state, &thumbnails, QSize(1000, 700));
        const int shown = tab.shownRows();
        tab.waitForTiles();
        const int sent = static_cast<int>(drive.accepted().size());
        if (pass == 0) {
            tiles = shown;
            requests = sent;
        } else {
            cachedRequests = sent;
        }
    }
    std::printf("tiles: %d uncached tiles took %d drive requests (%.1f each, at most 2); cached: %d requests\n", tiles,
        requests, tiles ? double(requests) / tiles : 0.0, cachedRequests);
    const bool ok = ratio <= TargetRatio && requests <= 2 * tiles && cachedRequests == 0;
    return ok ? 0 : 1;
}
