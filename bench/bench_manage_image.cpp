// The order pictures page as the user opens it: from a listing of 2000
// drive entries in hand to the whole page painted (header, the tab view with
// each tab's list and grid, the footer; the listing sorted into the five
// lists and the tabs filled as the refreshes fill them), against a bare
// QListView over the same 2000 names, built, shown and painted the same way.
// Both are timed twice: the first opening in a fresh process (each in one of
// its own, so both pay Qt's first-use costs of styles, fonts and glyphs), and
// warm in one process once each has been opened before (best of the rounds).
// Then the tiles: how many drive requests each uncached tile costs, and that
// tiles already in the picture cache cost none.
//
// `bench_manage_image [rounds]`; `bench_manage_image --first ours|bare` is one
// fresh opening, run by the benchmark itself.

#include "BenchSupport.h"
#include "DriveAuthEndpoint.h"
#include "DriveDouble.h"
#include "chat/startup/InitStep.h"
#include "demo/DriveDemo.h"
#include "main/AppTheme.h"
#include "pages/orderPages/manageImage/ManageImagePage.h"
#include "pages/orderPages/manageImage/ManageImagePageState.h"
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
#include <QProcess>
#include <QStringListModel>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <functional>
#include <vector>

namespace {
constexpr int Entries = 2000;
constexpr double WarmTarget = 1.5;
constexpr double FirstTarget = 2.0;
constexpr int FreshPairs = 3;
constexpr qint64 OrderId = 20251201;
const QString Order = QStringLiteral("20251201_周以安");
const QSize PageSize(1000, 600);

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

struct Time {
    double wall = 0;
    double cpu = 0;
};

struct Best {
    double wall = 1e9;
    double cpu = 1e9;
    void take(Time t)
    {
        wall = std::min(wall, t.wall);
        cpu = std::min(cpu, t.cpu);
    }
};

// Where our time goes: the page built, the listing sorted, the tabs filled, the page shown, the paint.
struct Stages {
    Best build, sort, fill, show, paint;
};

Time bareOpening(QList<DriveFileEntry> listing)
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
    view.resize(PageSize);
    view.show();
    // Painted now, whatever the window system's exposure.
    const QPixmap shot = view.grab();
    return { t.wallMs(), t.cpuMs() };
}

Time ourOpening(QList<DriveFileEntry> listing, int* rows, Stages* stages)
{
    // The listing arrives as the drive's reply makes it: a list of its own.
    listing.detach();
    const Stopwatch t;
    Time at[5];
    auto mark = [&t](Time* time) { *time = { t.wallMs(), t.cpuMs() }; };
    {
        // The platform is not reachable here: the page's own reads fail once
        // the event loop runs, after the paint, and change none of its lists.
        ManageImagePage page(OrderId, false);
        mark(&at[0]);
        ManageImagePageState* state = page.state();
        state->sortListing(std::move(listing));
        mark(&at[1]);
        // What the three refreshes do once their second has passed; each asks the page to rebuild.
        state->getOriginalPicList();
        state->getOriginalPicList(true);
        state->getOriginalPicList(false, true);
        state->getOriginalPicList(false, true, true);
        state->showNextRefinedPage();
        mark(&at[2]);
        page.resize(PageSize);
        page.show();
        mark(&at[3]);
        const QPixmap shot = page.grab();
        mark(&at[4]);
        if (rows)
            *rows = page.model(0)->rowCount();
    }
    if (stages) {
        stages->build.take(at[0]);
        stages->sort.take({ at[1].wall - at[0].wall, at[1].cpu - at[0].cpu });
        stages->fill.take({ at[2].wall - at[1].wall, at[2].cpu - at[1].cpu });
        stages->show.take({ at[3].wall - at[2].wall, at[3].cpu - at[2].cpu });
        stages->paint.take({ at[4].wall - at[3].wall, at[4].cpu - at[3].cpu });
    }
    return at[4];
}

// Lets the failed platform reads and the deferred deletes of an opening run out.
void settle()
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 200)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// One fresh process per opening; the median of the pairs, taken alternately.
bool freshOpenings(Time* bare, Time* ours)
{
    std::vector<Time> bares, ourses;
    for (int pair = 0; pair < FreshPairs; ++pair) {
        for (const char* which : { "bare", "ours" }) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--first"), QLatin1String(which) });
            if (!child.waitForFinished(120000) || child.exitCode() != 0) {
                std::fprintf(stderr, "bench_manage_image: the fresh %s opening failed\n", which);
                return false;
            }
            Time time;
            // The figures are the last line; the page may have printed before them.
            const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
            const QList<QByteArray> figures = lines.last().split(' ');
            if (figures.size() != 2)
                return false;
            time.wall = figures.at(0).toDouble();
            time.cpu = figures.at(1).toDouble();
            (std::strcmp(which, "bare") == 0 ? bares : ourses).push_back(time);
        }
    }
    auto median = [](std::vector<Time> times) {
        std::sort(times.begin(), times.end(), [](Time a, Time b) { return a.cpu < b.cpu; });
        const double cpu = times.at(times.size() / 2).cpu;
        std::sort(times.begin(), times.end(), [](Time a, Time b) { return a.wall < b.wall; });
        return Time { times.at(times.size() / 2).wall, cpu };
    };
    *bare = median(bares);
    *ours = median(ourses);
    return true;
}
} // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir home;
    bench::useHome(home.path());
    // Nothing answers there: the page's reads of the order fail at once.
    qputenv("KOLVANE_SERVER_URL", "https://127.0.0.1:9/");
    QApplication app(argc, argv);
    const bool fresh = argc > 2 && std::strcmp(argv[1], "--first") == 0;
    const int rounds = !fresh && argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    // The look the client gives every page, to ours and the bare list alike.
    AppTheme::forAppearance(AppTheme::Appearance::Dark, InitStep::appTheme()).apply();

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

    if (fresh) {
        const Time time
            = std::strcmp(argv[2], "ours") == 0 ? ourOpening(listing, nullptr, nullptr) : bareOpening(listing);
        std::printf("%.3f %.3f\n", time.wall, time.cpu);
        return 0;
    }
    std::printf("listing: %lld entries in %lld requests\n", static_cast<long long>(listing.size()),
        static_cast<long long>(drive.acceptedWith(QStringLiteral("imagelist")).size()));

    Time firstBare, firstOurs;
    if (!freshOpenings(&firstBare, &firstOurs))
        return 2;

    // Each opened once before the rounds: the warm figures leave Qt's first-use costs out of both.
    int rows = 0;
    bareOpening(listing);
    ourOpening(listing, &rows, nullptr);
    settle();
    Best bare;
    Best ours;
    Stages stages;
    for (int round = 0; round < rounds; ++round) {
        bare.take(bareOpening(listing));
        settle();
        ours.take(ourOpening(listing, &rows, &stages));
        settle();
    }
    const double firstRatio = firstOurs.cpu / firstBare.cpu;
    const double warmRatio = ours.cpu / bare.cpu;
    std::printf("the pictures page opened over %d entries (%d rows on its first tab) against a bare QListView of "
                "their names, both %dx%d:\n",
        Entries, rows, PageSize.width(), PageSize.height());
    std::printf("  first, in a fresh process (median of %d each):\n"
                "    processor time: ours %.2f ms, bare %.2f ms, ratio %.2f (target <= %.1f)\n"
                "    wall time:      ours %.2f ms, bare %.2f ms, ratio %.2f\n",
        FreshPairs, firstOurs.cpu, firstBare.cpu, firstRatio, FirstTarget, firstOurs.wall, firstBare.wall,
        firstOurs.wall / firstBare.wall);
    std::printf("  warm (best of %d each):\n"
                "    processor time: ours %.2f ms, bare %.2f ms, ratio %.2f (target <= %.1f)\n"
                "    wall time:      ours %.2f ms, bare %.2f ms, ratio %.2f\n",
        rounds, ours.cpu, bare.cpu, warmRatio, WarmTarget, ours.wall, bare.wall, ours.wall / bare.wall);
    std::printf("    ours by step (processor ms): page built %.2f, sorted %.2f, tabs filled %.2f, shown %.2f, "
                "painted %.2f\n",
        stages.build.cpu, stages.sort.cpu, stages.fill.cpu, stages.show.cpu, stages.paint.cpu);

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
    const bool ok
        = warmRatio <= WarmTarget && firstRatio <= FirstTarget && requests <= 2 * tiles && cachedRequests == 0;
    return ok ? 0 : 1;
}
