/*
 * Tests the zoomable gallery, and the full-screen viewer that holds one, with real JPEG files and
 * a source that hands out their paths. The gallery asks the source for a path by page index and
 * then takes the page to shown or failed; this happens in its own time, so the tests poll the page
 * state. The files are made on first use and shared by the whole run, while `init` and `cleanup`
 * give each test a window of its own, 800 × 600. Galleries made on the stack are children of that
 * window and are gone before `cleanup` deletes it.
 */
#include "SuiteMain.h"
#include "platform/views/FullScreenGallery.h"
#include "platform/views/ZoomableGallery.h"

#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using kolvane::views::FullScreenGallery;
using kolvane::views::ZoomableGallery;

namespace {
// A camera-sized picture (6000 × 4000, 24 MP) and a few small ones, made once.
struct Pictures {
    QTemporaryDir dir;
    QStringList files;
};

Pictures& pictures()
{
    // The directory and the paths live in the same static object, so the files stay on disk for as
    // long as their paths are in use. The list is empty only on the first call.
    static Pictures p;
    if (p.files.isEmpty()) {
        for (int i = 0; i < 5; ++i) {
            // Picture 0 is the large one; the others are 840, 880, 920 and 960 wide and 600 high.
            const QSize size = i == 0 ? QSize(6000, 4000) : QSize(800 + i * 40, 600);
            QImage image(size, QImage::Format_RGB32);
            image.fill(QColor::fromHsv(i * 60, 200, 200));
            QPainter painter(&image);
            painter.setPen(QPen(Qt::black, 20));
            painter.drawLine(0, 0, size.width(), size.height());
            // The painter has to let go of the image before it is saved.
            painter.end();
            const QString file = p.dir.filePath(QStringLiteral("p%1.jpg").arg(i));
            image.save(file, "JPEG", 80);
            p.files.append(file);
        }
    }
    return p;
}

// Pages from the files above; `asked` records each page asked for.
ZoomableGallery::Source sourceOf(QStringList files, QList<int>* asked = nullptr)
{
    // A `QCoro::Task` starts running when it is called, and nothing here waits, so the index is
    // noted before the call returns. That lets a test read the list straight after `setPages`.
    return [files, asked](int index) -> QCoro::Task<std::optional<QString>> {
        if (asked)
            asked->append(index);
        // An index out of range or an empty path gives `nullopt`, the answer for a picture that
        // cannot be had.
        if (index < 0 || index >= files.size() || files.at(index).isEmpty())
            co_return std::nullopt;
        co_return files.at(index);
    };
}

// Goes round the five files: page 5 is file 0 again, page 6 file 1, so any number of pages can be
// had from them.
QStringList repeated(int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out.append(pictures().files.at(i % pictures().files.size()));
    return out;
}
} // namespace

class TestZoomableGallery : public QObject {
    Q_OBJECT
    std::unique_ptr<QWidget> m_window;

private Q_SLOTS:
    void initTestCase() { QVERIFY(!pictures().files.isEmpty()); }

    void init()
    {
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 600);
        m_window->show();
        // Waits until the window is on screen, so the tests work with visible widgets.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    }

    void cleanup() { m_window.reset(); }

    // Opens at the index; the page and its neighbours are read, no other.
    void opensAtTheIndexAndReadsOnlyNearPages()
    {
        // Declared before the gallery and so destroyed after it: the source writes to this list
        // through a plain pointer.
        QList<int> asked;
        ZoomableGallery gallery(m_window.get());
        gallery.resize(800, 600);
        gallery.show();
        gallery.setPages(10, sourceOf(repeated(10), &asked), 4);
        QCOMPARE(gallery.currentIndex(), 4);
        // The order counts too: the page to show comes first, then the next one, then the previous
        // one.
        QCOMPARE(asked, QList<int>({ 4, 5, 3 }));
        QTRY_COMPARE(gallery.pageState(4), ZoomableGallery::PageState::Shown);
        gallery.jumpToPage(8);
        QTRY_COMPARE(gallery.pageState(8), ZoomableGallery::PageState::Shown);
        // Pages far behind are dropped.
        QCOMPARE(gallery.pageState(4), ZoomableGallery::PageState::Idle);
    }

    // A 24-MP picture is read at the view's size, and once zoomed past it only
    // the visible part is read again, at the shown size.
    void aLargePictureIsNeverReadWhole()
    {
        ZoomableGallery gallery(m_window.get());
        gallery.resize(800, 600);
        gallery.show();
        gallery.setPages(1, sourceOf({ pictures().files.at(0) }));
        QTRY_COMPARE(gallery.pageState(0), ZoomableGallery::PageState::Shown);
        // The size of the picture in the file; `previewSize` below is the size it was actually
        // read at.
        QCOMPARE(gallery.pictureSize(0), QSize(6000, 4000));
        const QSize preview = gallery.previewSize(0);
        // The bound is in device pixels, hence the ratio, with one pixel more for rounding.
        QVERIFY(preview.width() <= 800 * gallery.devicePixelRatioF() + 1);
        QVERIFY(preview.height() <= 600 * gallery.devicePixelRatioF() + 1);
        // The width limits the fit: 800 / 6000 makes the height 4000 × 800 / 6000 = 1600 / 3,
        // about 533.3. The 66.7 left of 600 is split into 33.3 above and 33.3 below.
        QCOMPARE(gallery.pictureRect(), QRectF(0, 100.0 / 3, 800, 1600.0 / 3));

        gallery.zoomAbout(QPointF(400, 300), 4);
        QCOMPARE(gallery.zoom(), 4.0);
        // The sharp part arrives some time after the zoom; until then its source rectangle is
        // empty.
        QTRY_VERIFY(!gallery.detailSource(0).isEmpty());
        const QRect part = gallery.detailSource(0);
        // About a quarter of the picture each way, with a margin.
        QVERIFY(part.width() < 6000 / 3);
        QVERIFY(part.height() < 4000 / 2);
        // The part is scaled to about the view's width in device pixels, with up to 30 percent
        // more for the margin.
        QVERIFY(gallery.detailSize(0).width() <= 800 * 1.3 * gallery.devicePixelRatioF());
    }

    void zoomKeepsThePointAndStaysInside_data()
    {
        QTest::addColumn<qreal>("factor");
        QTest::addColumn<qreal>("zoom");
        QTest::newRow("in") << 2.0 << 2.0;
        // The factor multiplies the current zoom of 1, and the result is held between 1, the
        // fitted size, and `MaxZoom`.
        QTest::newRow("past the most") << 100.0 << ZoomableGallery::MaxZoom;
        QTest::newRow("below fitted") << 0.5 << 1.0;
    }

    void zoomKeepsThePointAndStaysInside()
    {
        QFETCH(qreal, factor);
        QFETCH(qreal, zoom);
        ZoomableGallery gallery(m_window.get());
        gallery.resize(800, 600);
        gallery.show();
        gallery.setPages(1, sourceOf({ pictures().files.at(1) }));
        QTRY_COMPARE(gallery.pageState(0), ZoomableGallery::PageState::Shown);
        const QRectF before = gallery.pictureRect();
        const QPointF point(500, 300);
        // The point as a share of the picture, which must be the same after zooming. Picture 1 is
        // fitted 800 wide with its left at 0, so x 500 is 0.625. At zoom 2 the width is 1600 and
        // the left has to be 500 - 0.625 × 1600 = -500.
        const QPointF relative(
            (point.x() - before.left()) / before.width(), (point.y() - before.top()) / before.height());
        gallery.zoomAbout(point, factor);
        QCOMPARE(gallery.zoom(), zoom);
        const QRectF after = gallery.pictureRect();
        // Only the "in" row gets here; the other two end at one of the limits.
        if (zoom > 1 && zoom < ZoomableGallery::MaxZoom) {
            QVERIFY(qAbs(after.left() + relative.x() * after.width() - point.x()) < 0.5);
        }
        // Wider than the view, the picture covers it; otherwise it is centred.
        if (after.width() > 800) {
            QVERIFY(after.left() <= 0 && after.right() >= 800);
        } else {
            QVERIFY(qAbs(after.center().x() - 400) < 0.5);
        }
    }

    void theChevronsPageAndStopAtTheEnds()
    {
        // On the heap because a viewer deletes itself once closed, as the click test below shows.
        // This one is never closed, so the test deletes it.
        auto* viewer = new FullScreenGallery(m_window.get(), 3, sourceOf(repeated(3)), 1);
        QCOMPARE(viewer->geometry(), m_window->rect());
        QSignalSpy changed(viewer->gallery(), &ZoomableGallery::currentIndexChanged);
        viewer->nextButton()->click();
        // The slide must be over before the position is compared or the next button is clicked.
        QTRY_VERIFY(!viewer->gallery()->isAnimating());
        QCOMPARE(viewer->gallery()->currentIndex(), 2);
        QCOMPARE(viewer->gallery()->position(), 2.0);
        QVERIFY(!viewer->showNext()); // past the last: stays
        QCOMPARE(viewer->gallery()->currentIndex(), 2);
        viewer->previousButton()->click();
        QTRY_VERIFY(!viewer->gallery()->isAnimating());
        viewer->previousButton()->click();
        QTRY_VERIFY(!viewer->gallery()->isAnimating());
        QCOMPARE(viewer->gallery()->currentIndex(), 0);
        QVERIFY(!viewer->showPrevious());
        QStringList seen;
        for (const auto& args : changed)
            seen.append(args.at(0).toString());
        // Three turns from page 1 give 2, 1 and 0; the refused turns at both ends emit nothing.
        QCOMPARE(seen, QStringList({ "2", "1", "0" }));
        delete viewer;
    }

    void aSwipeTurnsThePageAShortOneSettlesBack_data()
    {
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("page");
        // Dragging left brings the next page, 1 to 2. 270 of 800 px is about 34 percent of the
        // width and turns the page; 60 px is 7.5 percent and does not.
        QTest::newRow("left a third") << -270 << 2;
        QTest::newRow("right a third") << 270 << 0;
        QTest::newRow("short") << -60 << 1;
    }

    void aSwipeTurnsThePageAShortOneSettlesBack()
    {
        QFETCH(int, dx);
        QFETCH(int, page);
        ZoomableGallery gallery(m_window.get());
        gallery.resize(800, 600);
        gallery.show();
        gallery.setPages(3, sourceOf(repeated(3)), 1);
        const QPoint start(400, 300);
        QTest::mousePress(&gallery, Qt::LeftButton, {}, start);
        // Five equal moves, -54 px each for -270, so the gallery follows a drag instead of seeing
        // one jump. The last move ends where the button is released.
        for (int step = 1; step <= 5; ++step)
            QTest::mouseMove(&gallery, start + QPoint(dx * step / 5, 0));
        QTest::mouseRelease(&gallery, Qt::LeftButton, {}, start + QPoint(dx, 0));
        QTRY_VERIFY(!gallery.isAnimating());
        QCOMPARE(gallery.currentIndex(), page);
    }

    // A click closes the viewer; its menu is for the page shown now, not the
    // one it opened at.
    void aClickClosesAndTheMenuIsForTheShownPage()
    {
        auto* viewer = new FullScreenGallery(m_window.get(), 4, sourceOf(repeated(4)), 0);
        // Turns null when the viewer is destroyed, so the test can see the deletion without
        // touching a dead object.
        QPointer<FullScreenGallery> alive(viewer);
        QSignalSpy menus(viewer, &FullScreenGallery::contextMenuRequested);
        viewer->gallery()->jumpToPage(2);
        QContextMenuEvent event(
            QContextMenuEvent::Mouse, QPoint(100, 100), viewer->gallery()->mapToGlobal(QPoint(100, 100)));
        QCoreApplication::sendEvent(viewer->gallery(), &event);
        QCOMPARE(menus.size(), 1);
        QCOMPARE(menus.first().at(0).toInt(), 2);
        QSignalSpy closed(viewer, &FullScreenGallery::closed);
        QTest::mouseClick(viewer->gallery(), Qt::LeftButton, {}, QPoint(300, 300));
        QCOMPARE(closed.size(), 1);
        // `closed` has already come with the click, but the deletion may follow later from the
        // event loop, so it is polled.
        QTRY_VERIFY(!alive);
    }

    void aPictureThatCannotBeHadFails()
    {
        ZoomableGallery gallery(m_window.get());
        gallery.resize(400, 300);
        gallery.show();
        bool built = false;
        gallery.setLoadingView([&built](QWidget* parent) {
            built = true;
            return new QWidget(parent);
        });
        // The factory runs inside `setLoadingView`, before any page has been set.
        QVERIFY(built);
        // Page 0 has an empty path and fails. Page 1 is read ahead as its neighbour and must still
        // be shown: one failure does not hold up the others.
        gallery.setPages(2, sourceOf({ QString(), pictures().files.at(2) }));
        QTRY_COMPARE(gallery.pageState(0), ZoomableGallery::PageState::Failed);
        // A failed page is no longer waiting, so the loading view must be gone.
        QVERIFY(!gallery.loadingView()->isVisible());
        QTRY_COMPARE(gallery.pageState(1), ZoomableGallery::PageState::Shown);
    }
};

KOLVANE_TEST_CLASS(TestZoomableGallery)
#include "test_zoomable_gallery.moc"
