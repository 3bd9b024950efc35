/*
 * Tests the small drawing and menu widgets from the outside: pixels are read back from a grab,
 * state and geometry through getters, signals through spies. Table-driven tests come in pairs,
 * where the `_data` function fills rows and Qt Test runs the function of the same name once for
 * each row. Widgets are made inside the test bodies, so no row sees what another one left behind.
 * The two placement tests at the end need no widget: they pass plain rectangles and sizes to
 * static functions.
 */
#include "SuiteMain.h"

#include "platform/views/BeforeAfter.h"
#include "platform/views/CustomContextMenuArea.h"
#include "platform/views/GradientTag.h"
#include "platform/views/MenuPlacement.h"
#include "platform/views/ProgressRing.h"

#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace kolvane::views;

namespace {
// One flat colour, so a sampled pixel tells which of the two pictures was drawn there, whatever
// the scaling.
QPixmap filled(Qt::GlobalColor c)
{
    QPixmap p(100, 100);
    p.fill(c);
    return p;
}
} // namespace

class TestSmallViews : public QObject {
    Q_OBJECT
private slots:
    void compareStartsWithTheFirstPicture()
    {
        BeforeAfter view;
        view.setImages(filled(Qt::red), filled(Qt::blue));
        view.resize(100, 100);
        // A fraction of 1.0 puts the line at the right edge, so x 10 and x 90 both lie left of it
        // and show the first picture.
        QCOMPARE(view.fraction(), 1.0);
        const QImage shot = view.grab().toImage();
        QCOMPARE(shot.pixelColor(10, 50), QColor(Qt::red));
        QCOMPARE(shot.pixelColor(90, 50), QColor(Qt::red));
    }

    void draggingMovesTheLine_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<qreal>("fraction");
        QTest::addColumn<QColor>("left");
        QTest::addColumn<QColor>("right");
        // The view is 100 wide, so x 50 gives 50 / 100 = 0.5: the sample at 10 is left of the line
        // and red, the one at 90 is right of it and blue.
        QTest::newRow("middle") << 50 << 0.5 << QColor(Qt::red) << QColor(Qt::blue);
        QTest::newRow("left edge") << 0 << 0.0 << QColor(Qt::blue) << QColor(Qt::blue);
        // 150 / 100 would be 1.5, so the line stops at 1.0. In the next row -40 stops at 0.0 in
        // the same way.
        QTest::newRow("past the right edge") << 150 << 1.0 << QColor(Qt::red) << QColor(Qt::red);
        QTest::newRow("past the left edge") << -40 << 0.0 << QColor(Qt::blue) << QColor(Qt::blue);
    }
    void draggingMovesTheLine()
    {
        QFETCH(int, x);
        QFETCH(qreal, fraction);
        QFETCH(QColor, left);
        QFETCH(QColor, right);
        BeforeAfter view;
        view.setImages(filled(Qt::red), filled(Qt::blue));
        view.resize(100, 100);
        view.show();
        // The press lands at 90, which is no row's target, so the fraction checked below has to
        // come from the move.
        QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(90, 50));
        // Built by hand to carry the held button: a move has no button of its own, but the left
        // one must be among those that are down.
        QMouseEvent move(QEvent::MouseMove, QPointF(x, 50), view.mapToGlobal(QPointF(x, 50)), Qt::NoButton,
            Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&view, &move);
        // The release is kept inside the widget: x 150 releases at 99. The fraction must still
        // read 1.0 and not 0.99, so the release has to leave the line where the move put it.
        QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(std::clamp(x, 0, 99), 50));
        QCOMPARE(view.fraction(), fraction);
        const QImage shot = view.grab().toImage();
        QCOMPARE(shot.pixelColor(10, 50), left);
        QCOMPARE(shot.pixelColor(90, 50), right);
    }

    void valuesOutsideTheRangeAreClamped_data()
    {
        QTest::addColumn<qreal>("value");
        QTest::addColumn<qreal>("stored");
        QTest::newRow("above") << 1.7 << 1.0;
        QTest::newRow("below") << -0.2 << 0.0;
        QTest::newRow("inside") << 0.25 << 0.25;
    }
    void valuesOutsideTheRangeAreClamped()
    {
        QFETCH(qreal, value);
        QFETCH(qreal, stored);
        // No pictures and no size are set: the clamping depends on the value alone.
        BeforeAfter view;
        view.setFraction(value);
        QCOMPARE(view.fraction(), stored);
    }

    void newPicturesKeepTheLine()
    {
        BeforeAfter view;
        view.setFraction(0.3);
        // Pictures set after the fraction must not put the line back at its starting 1.0.
        view.setImages(filled(Qt::green), filled(Qt::yellow));
        QCOMPARE(view.fraction(), 0.3);
    }

    void simpleLabelFadesToAlpha200()
    {
        SimpleLabel tag(QStringLiteral("顾客预选"), 10, SimpleLabel::defaultColor());
        // Both ends share one RGB value and differ only in the first byte, the alpha: 0xFF is
        // opaque, 0xC8 is 200.
        QCOMPARE(tag.fromColor().rgba(), 0xFF7E91FAu);
        QCOMPARE(tag.toColor().rgba(), 0xC87E91FAu);
        tag.resize(tag.sizeHint());
        const QImage shot = tag.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        // Left inside the box is the full colour; the text does not reach the padding.
        const QColor left = shot.pixelColor(3, shot.height() / 2);
        // The sample at x 3 is already a little way into the fade, so each channel may be off by
        // three.
        QVERIFY(std::abs(left.red() - 0x7E) <= 3 && std::abs(left.green() - 0x91) <= 3
            && std::abs(left.blue() - 0xFA) <= 3);
    }

    void goldenLabelColours()
    {
        GoldenLabel tag(QStringLiteral("摄影推荐"));
        QCOMPARE(tag.fromColor().rgba(), 0xFFFFD22Eu);
        QCOMPARE(tag.toColor().rgba(), 0xFFFFE352u);
        QCOMPARE(tag.textColor().rgba(), 0xFF855601u);
        QVERIFY(tag.sizeHint().width() > 16);
    }

    void indicatorShowsRingOrText_data()
    {
        QTest::addColumn<bool>("loading");
        QTest::newRow("loading") << true;
        QTest::newRow("done") << false;
    }
    void indicatorShowsRingOrText()
    {
        QFETCH(bool, loading);
        MyProgressIndicator indicator(loading, QStringLiteral("暂无图片"));
        indicator.resize(300, 100);
        indicator.show();
        QCOMPARE(indicator.ringShown(), loading);
        QCOMPARE(indicator.textShown(), !loading);
        // The text can be read even while the ring is shown in its place.
        QCOMPARE(indicator.text(), QStringLiteral("暂无图片"));
        // Ring and text must also change places on a live widget, not just follow the constructor
        // argument.
        indicator.setLoading(!loading);
        QCOMPARE(indicator.ringShown(), !loading);
    }

    void rightClickAndLongPressOpenTheMenu()
    {
        QWidget window;
        window.resize(400, 300);
        auto* child = new QLabel(QStringLiteral("picture"));
        // Counts the builder's calls: two openings must give two, so the menu is filled anew each
        // time.
        int built = 0;
        auto* area = new CustomContextMenuArea(
            child,
            [&built](QMenu* menu) {
                ++built;
                menu->addAction(QStringLiteral("下载"));
            },
            8, 200, &window);
        area->setGeometry(0, 0, 200, 100);
        window.show();
        QSignalSpy opened(area, &CustomContextMenuArea::menuOpened);
        QTest::mousePress(child, Qt::RightButton, {}, QPoint(20, 30));
        // The right button opens the menu on the press itself; no release has been sent yet.
        QCOMPARE(opened.count(), 1);
        QCOMPARE(opened.at(0).at(0).toPoint(), child->mapToGlobal(QPoint(20, 30)));
        QVERIFY(area->openMenu());
        QCOMPARE(area->openMenu()->width(), 200);
        area->openMenu()->close();
        // The long press: the button stays down while the count is polled with the event loop
        // running, and is released only after the menu has opened. An earlier release would make
        // it a plain click.
        QTest::mousePress(child, Qt::LeftButton, {}, QPoint(40, 30));
        QTRY_COMPARE(opened.count(), 2);
        QCOMPARE(opened.at(1).at(0).toPoint(), child->mapToGlobal(QPoint(40, 30)));
        QTest::mouseRelease(child, Qt::LeftButton, {}, QPoint(40, 30));
        QCOMPARE(built, 2);
    }

    void menuStaysInsideTheWindow_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QPoint>("placed");
        QTest::newRow("room enough") << QPoint(10, 10) << QPoint(10, 10);
        // The menu is 200 × 100 in a window of 400 × 300. From x 390 it would end at 590, so it
        // moves back to 400 - 200 = 200. Each axis is corrected alone: y 290 becomes 300 - 100 =
        // 200.
        QTest::newRow("near the right edge") << QPoint(390, 10) << QPoint(200, 10);
        QTest::newRow("near the bottom") << QPoint(10, 290) << QPoint(10, 200);
        QTest::newRow("corner") << QPoint(399, 299) << QPoint(200, 200);
    }
    void menuStaysInsideTheWindow()
    {
        QFETCH(QPoint, at);
        QFETCH(QPoint, placed);
        QCOMPARE(MenuPlacement::atPoint(at, QSize(200, 100), QRect(0, 0, 400, 300)), placed);
    }

    void buttonMenuStaysInsideTheWindow_data()
    {
        QTest::addColumn<QRect>("button");
        QTest::addColumn<QPoint>("placed");
        // The menu hangs right under the button: 10 + 30 = 40.
        QTest::newRow("room enough") << QRect(10, 10, 80, 30) << QPoint(10, 40);
        QTest::newRow("near the right edge") << QRect(320, 10, 80, 30) << QPoint(200, 40);
        // Under the button it would reach from 290 to 440, past 300, so it goes above instead: 260
        // - 150 = 110.
        QTest::newRow("near the bottom") << QRect(10, 260, 80, 30) << QPoint(10, 110);
        // Below would end at 310 and above would start at 130 - 150 = -20. Neither fits, so the
        // menu is pushed up to 300 - 150 = 150 and covers part of the button.
        QTest::newRow("no room above or below") << QRect(10, 130, 80, 30) << QPoint(10, 150);
    }
    void buttonMenuStaysInsideTheWindow()
    {
        QFETCH(QRect, button);
        QFETCH(QPoint, placed);
        QCOMPARE(MenuPlacement::atButton(button, QSize(200, 150), QRect(0, 0, 400, 300)), placed);
    }
};

KOLVANE_TEST_CLASS(TestSmallViews)
#include "test_small_views.moc"
