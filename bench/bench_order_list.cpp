// The order list's frames against a bare list view of the same number of
// rows: one page of cards appended and painted, then scrolling through 600
// loaded cards, each step painted at once. Covers come from the platform
// double and are decoded on a worker before the timed frames, as a user who
// scrolls back sees them.

#include "BenchSupport.h"
#include "ListFrames.h"
#include "OrdersEndpoint.h"
#include "PlatformDouble.h"
#include "pages/orderPages/manageOrder/ManageOrderListState.h"
#include "pages/orderPages/manageOrder/ManageOrderPage.h"
#include "services/core/ConstConfig.h"
#include "services/core/GlobalData.h"
#include "services/core/Settings.h"
#include "services/core/TlsTrust.h"
#include "services/image/NetworkPictureCache.h"

#include <QApplication>
#include <QDateTime>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>

#include <algorithm>
#include <cstdio>

namespace {
// Also sets the number of rows in the bare list. The printed "scroll 600 cards" is fixed text, so
// a new value here needs a change there too.
constexpr int Orders = 600;
// Held against the slowest single frame, not the median; the bare list is not judged by it.
constexpr double FrameBudgetMs = 16.0;
} // namespace

int main(int argc, char* argv[])
{
    // Qt picks its platform plugin while QApplication is constructed, so this has to come first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, and max turns that, or a negative count, into
    // one round.
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 3;

    PlatformDouble platform(QStringLiteral("bench-salt"));
    QList<OrdersEndpoint::Order> orders;
    for (int i = 0; i < Orders; ++i) {
        // 10001 is the same id that GlobalData::userId gets below; change both together.
        nlohmann::ordered_json row = OrdersEndpoint::sampleRow(i + 1, 10001, 20000);
        // The 600 rows share 12 pictures: row i = 17 has cover 5 (17 % 12) and avatar 2 (17 % 5).
        row["cover_url"] = QStringLiteral("/bench/cover-%1.jpg").arg(i % 12).toStdString();
        row["seller_avatar_url"] = QStringLiteral("/bench/cover-%1.jpg").arg(i % 5).toStdString();
        orders.append(OrdersEndpoint::Order { row, false });
    }
    for (int n = 0; n < 12; ++n) {
        const QByteArray bytes = bench::coverJpeg(n);
        // The handler captures the bytes by value because it answers long after this loop's local
        // is gone.
        platform.server().on("GET", QStringLiteral("/bench/cover-%1.jpg").arg(n),
            [bytes](const RecordedRequest&) { return SandboxResponse::bytes(bytes, "image/jpeg"); });
    }
    OrdersEndpoint::install(platform, orders)->requireSession = false;
    QString error;
    // The certificate is installed only once the double has started. Either failure ends with 2,
    // which keeps a broken setup apart from 1, a missed budget.
    if (!platform.start(0, &error) || !TlsTrust::install(platform.caFile(), &error)) {
        std::fprintf(stderr, "bench_order_list: %s\n", qPrintable(error));
        return 2;
    }
    // The address is read from the started double, and both variables are set before the settings
    // are reset and the starting values loaded.
    qputenv("KOLVANE_SALT", platform.salt().toUtf8());
    qputenv("KOLVANE_SERVER_URL", platform.baseUrl().toString().toUtf8());
    Settings::resetForTest();
    ConstConfig::loadStartingValues();
    GlobalData::userId = 10001;

    std::vector<double> appendFrames, scrollFrames, bareFrames;
    for (int round = 0; round < rounds; ++round) {
        NetworkPictureCache::instance().resetForTest();
        ManageOrderPage page({ 0 });
        page.resize(1000, 600);
        page.show();
        qint64 fakeNow = QDateTime::currentMSecsSinceEpoch() + 86'400'000;
        // Each reading moves the clock on by 1000 ms from a start one day ahead, so no two
        // readings are less than a second apart, however fast the loads follow each other.
        page.state()->setClockForTest([&fakeNow] { return fakeNow += 1000; }, nullptr);
        bench::spin([&] { return page.state()->notLoading(); });

        // One page appended and painted.
        while (page.state()->hasMore()) {
            const int before = static_cast<int>(page.state()->orderList().size());
            page.state()->getOrderList();
            bench::spin([&] { return page.state()->notLoading(); });
            // A load that adds no rows ends the loop; otherwise a failing load with hasMore()
            // still true would repeat forever. Such a load adds no frame to the figures.
            if (page.state()->orderList().size() == before)
                break;
            appendFrames.push_back(bench::frameMs(page.grid()));
        }
        // Every cover decoded once (on the worker) before the timed scrolling.
        QListView* grid = page.grid();
        for (int value = 0; value <= grid->verticalScrollBar()->maximum(); value += 300) {
            grid->verticalScrollBar()->setValue(value);
            grid->viewport()->repaint();
            QCoreApplication::processEvents();
        }
        // Decoding still under way would otherwise compete with the timed frames.
        bench::spin([] { return NetworkPictureCache::instance().pendingCount() == 0; });
        for (double f : bench::scrollThrough(grid))
            scrollFrames.push_back(f);

        // The bare reference: the same number of rows, one line each.
        QStringList rows;
        for (int i = 0; i < Orders; ++i)
            rows.append(QStringLiteral("订单%1").arg(i));
        // Declared before the view, so it is destroyed after it.
        QStringListModel model(rows);
        QListView bare;
        bare.setModel(&model);
        bare.setViewMode(QListView::IconMode);
        bare.setUniformItemSizes(true);
        // Cell and widget size are copied from the real grid so that both lists scroll over a like
        // layout.
        bare.setGridSize(grid->gridSize());
        bare.setResizeMode(QListView::Adjust);
        bare.resize(grid->size());
        bare.show();
        QCoreApplication::processEvents();
        for (double f : bench::scrollThrough(&bare))
            bareFrames.push_back(f);
    }

    const bench::Figures append = bench::figuresOf(appendFrames);
    const bench::Figures scroll = bench::figuresOf(scrollFrames);
    const bench::Figures bare = bench::figuresOf(bareFrames);
    std::printf("append one page and paint: slowest %.2f ms, median %.2f ms (%zu frames)\n", append.slowest,
        append.median, appendFrames.size());
    std::printf("scroll 600 cards:          slowest %.2f ms, median %.2f ms (%zu frames)\n", scroll.slowest,
        scroll.median, scrollFrames.size());
    // The floor of 1e-6 avoids a division by zero when no bare time was measured. Medians of 4 ms
    // and 2 ms print 2.00.
    std::printf("bare list, same rows:      slowest %.2f ms, median %.2f ms; ratio of medians %.2f\n", bare.slowest,
        bare.median, scroll.median / std::max(bare.median, 1e-6));
    // One slow frame in any round is enough to fail: 9 ms for append and 17 ms for scroll return
    // 1.
    return std::max(append.slowest, scroll.slowest) <= FrameBudgetMs ? 0 : 1;
}
