// The link preview's reading of a fetched page: a normal page, half a
// megabyte of <meta> tags and half a megabyte of quotes that never close,
// each against a bare pass over the same bytes (decoded and its '<' counted).
// The ratio stays flat from 64 KiB to 512 KiB when the reading is linear.
// Then the event loop while the 512 KiB page is read on a worker: its
// longest wait between two 1 ms ticks; exits with status 1 above 16 ms.

#include "platform/chat/kit/ChatLinkPage.h"

#include <QElapsedTimer>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <cstdio>

using kolvane::chat::ChatLinkPage;
using kolvane::chat::ChatLinkPreviewData;

namespace {
constexpr int Rounds = 5;
constexpr qint64 LoopTargetMs = 16;

QByteArray filled(const QByteArray& unit, qsizetype size, const QByteArray& head = {})
{
    QByteArray page = head;
    while (page.size() + unit.size() <= size)
        page += unit;
    return page;
}

template <class Work> double bestMs(Work work)
{
    double best = 1e12;
    for (int i = 0; i < Rounds; ++i) {
        QElapsedTimer clock;
        clock.start();
        work();
        best = std::min(best, clock.nsecsElapsed() / 1e6);
    }
    return best;
}

qsizetype reference(const QByteArray& body) { return QString::fromUtf8(body).count(QLatin1Char('<')); }
} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    const QByteArray head = "<!doctype html><html><head><title>外景 &amp; 人像</title>"
                            "<meta property=\"og:description\" content=\"一组作品\">";
    struct Page {
        const char* name;
        QByteArray body;
    };
    const QList<Page> pages {
        { "normal page, 64 KiB", filled("<p>text of the page, <b>bold</b> and <i>not</i></p>\n", 64 * 1024, head) },
        { "meta tags, 64 KiB", filled("<meta name=\"k\" content=\"v\">", 64 * 1024) },
        { "meta tags, 512 KiB", filled("<meta name=\"k\" content=\"v\">", 512 * 1024) },
        { "unclosed quotes, 64 KiB", filled("<meta content=\"", 64 * 1024) },
        { "unclosed quotes, 512 KiB", filled("<meta content=\"", 512 * 1024) },
    };
    std::printf("%-28s %10s %12s %8s\n", "page", "read ms", "bare pass ms", "ratio");
    qsizetype sink = 0;
    for (const Page& page : pages) {
        const double read
            = bestMs([&] { sink += ChatLinkPage::read(QStringLiteral("https://x/"), page.body).title.size(); });
        const double bare = bestMs([&] { sink += reference(page.body); });
        std::printf("%-28s %10.2f %12.2f %8.1f\n", page.name, read, bare, read / bare);
    }

    // The event loop while the largest page is read aside.
    qint64 longestGap = 0;
    QElapsedTimer sinceTick;
    QTimer ticks;
    ticks.setInterval(1);
    ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.elapsed());
        sinceTick.restart();
    });
    QFutureWatcher<ChatLinkPreviewData> watcher;
    QObject::connect(&watcher, &QFutureWatcher<ChatLinkPreviewData>::finished, &app, &QCoreApplication::quit);
    sinceTick.start();
    ticks.start();
    watcher.setFuture(ChatLinkPage::readAside(QStringLiteral("https://x/"), pages.at(2).body));
    app.exec();
    longestGap = std::max(longestGap, sinceTick.elapsed());
    std::printf("event loop's longest wait while 512 KiB of meta tags are read: %lld ms (target %lld ms)%s\n",
        static_cast<long long>(longestGap), static_cast<long long>(LoopTargetMs), sink < 0 ? " " : "");
    return longestGap > LoopTargetMs ? 1 : 0;
}
