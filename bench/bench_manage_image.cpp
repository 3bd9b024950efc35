// The order pictures page's first tab: from a listing of 2000 drive entries
// in hand to the first tab painted (sorted into the five lists, the tabs
// filled as the refreshes fill them, the list view painted), against a bare
// QListView over the same 2000 names, side by side, best of several rounds.
// Then the tiles: how many drive requests each uncached tile costs, and that
// tiles already in the picture cache cost none.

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
#include <QStringListModel>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
constexpr int Entries = 2000;
constexpr double TargetRatio = 2.0;
const QString Order = QStringLiteral("20251201_周以安");

void spin(const std::function<bool()>& done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

template <typename T> T wait(QCoro::Task<T>&& task) { return QCoro::waitFor(std::move(task)); }

double bareMs(QList<DriveFileEntry> listing)
{
    listing.detach();
    QElapsedTimer t;
    t.start();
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
    view.viewport()->repaint();
    return t.nsecsElapsed() / 1e6;
}

double oursMs(QList<DriveFileEntry> listing, DriveThumbnails* thumbnails, int* rows)
{
    // The listing arrives as the drive's reply makes it: a list of its own.
    listing.detach();
    QElapsedTimer t;
    t.start();
    ManageImagePageState state;
    state.sortListing(std::move(listing));
    // What the three refreshes do once their second has passed.
    state.getOriginalPicList();
    state.getOriginalPicList(true);
    state.getOriginalPicList(false, true);
    state.getOriginalPicList(false, true, true);
    state.showNextRefinedPage();
    QListView view;
    PictureListModel model;
    PictureDelegate delegate(&state, &model, thumbnails, false);
    view.setUniformItemSizes(true);
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    model.setPictures(state.originalTabList);
    view.resize(1000, 700);
    view.show();
    view.viewport()->repaint();
    *rows = model.rowCount();
    return t.nsecsElapsed() / 1e6;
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

    const QString token = DriveAuthEndpoint::ensureAccount(drive, 10001);
    const QStringList folders { "未处理原图", "已推荐原图", "顾客初选", "待精修", "已精修" };
    const int counts[] = { 1000, 20, 40, 140, 200 }; // compressed copies; each has its original
    const QByteArray tile = DriveDemo::picture(1, QSize(480, 320), 70);
    int put = 0;
    for (int f = 0; f < folders.size(); ++f) {
        for (int i = 0; i < counts[f]; ++i, ++put) {
            const QString tail = QStringLiteral("/%1/IMG_%2.jpg").arg(folders.at(f)).arg(put, 5, 10, QLatin1Char('0'));
            drive.putFile(token, "/apps/Ostrela/" + Order + "/压缩" + tail, tile);
            drive.putFile(token, "/apps/Ostrela/" + Order + "/原图" + tail, tile);
        }
    }
    auto manager = std::make_shared<BaiduDiskManager>(token);
    const QList<DriveFileEntry> listing = wait(manager->getImgList(Entries, Order, true));
    std::printf("listing: %lld entries in %lld requests\n", static_cast<long long>(listing.size()),
        static_cast<long long>(drive.acceptedWith(QStringLiteral("imagelist")).size()));

    double bestBare = 1e9;
    double bestOurs = 1e9;
    int rows = 0;
    for (int round = 0; round < rounds; ++round) {
        bestBare = std::min(bestBare, bareMs(listing));
        DriveThumbnails idle; // no drive: tiles stay placeholders, nothing fetched while timed
        bestOurs = std::min(bestOurs, oursMs(listing, &idle, &rows));
        spin([] { return true; });
    }
    const double ratio = bestOurs / bestBare;
    std::printf("first tab painted (%d rows of %d entries): ours %.2f ms, bare QListView %.2f ms, ratio %.2f "
                "(target <= %.1f)\n",
        rows, Entries, bestOurs, bestBare, ratio, TargetRatio);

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
        QListView view;
        PictureListModel model;
        PictureDelegate delegate(&state, &model, &thumbnails, false);
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        model.setPictures(state.unprocessedList);
        view.resize(1000, 700);
        view.show();
        view.viewport()->repaint();
        int shown = 0;
        for (int r = 0; r < model.rowCount(); ++r) {
            if (view.visualRect(model.index(r)).intersects(view.viewport()->rect()))
                ++shown;
        }
        int ready = 0;
        QObject::connect(&thumbnails, &DriveThumbnails::ready, [&ready] { ++ready; });
        spin([&] { return ready >= shown; });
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
