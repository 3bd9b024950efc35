/*
 * Draws with the brush on the picture area and checks both the recorded points and the pixels they
 * give. Each test waits for decoded(), then usually marks the brush, since strokes count only
 * while it is marked. Mouse events become points in the painter controller, the live board shows
 * those of the current colour, and choosing another colour freezes them into a layer of their own
 * that undo no longer reaches. Pixels are read from the capture, which is what a save writes, or
 * from a grab of the area, which is what the screen shows. Two tests also watch build counters, to
 * keep drawing from repainting more than it must.
 */
#include "EditorFixture.h"
#include "SuiteMain.h"
#include "widgets/imageEditor/CircleColorWidget.h"
#include "widgets/imageEditor/EditorPanelController.h"
#include "widgets/imageEditor/Signature.h"
#include "widgets/imageEditor/SignatureController.h"

#include <QTest>

using namespace editortest;

namespace {
// Matches the exact colour, alpha included, and gives null when the editor has no such swatch.
CircleColorWidget* swatchOf(CustomImageEditor* editor, QRgb color)
{
    for (CircleColorWidget* swatch : editor->swatches()) {
        if (swatch->color().rgba() == color)
            return swatch;
    }
    return nullptr;
}
} // namespace

class TestDrawingBoard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A stroke's samples include its press and its release, so "3 samples" has a single move
    // between them. The second column tells whether a line is expected; up to three samples leave
    // only a dot.
    void strokeShapes_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<bool>("line");
        QTest::newRow("click") << 0 << false;
        QTest::newRow("2 samples") << 2 << false;
        QTest::newRow("3 samples") << 3 << false;
        QTest::newRow("4 samples") << 4 << true;
    }
    void strokeShapes()
    {
        QFETCH(int, samples);
        QFETCH(bool, line);
        EditorWindow fixture;
        QVERIFY(fixture.decoded());
        fixture.tap(OperateType::brush);
        const QPoint start(300, 200);
        if (samples == 0) {
            QTest::mouseClick(fixture.area(), Qt::LeftButton, Qt::NoModifier, start);
        } else {
            // The namespace is spelled out because the fetched bool of the same name hides the
            // function. Four samples give x 300, 320, 340 and 360.
            stroke(fixture.area(), editortest::line(start, QPoint(360, 200), samples));
        }
        const QImage image = fixture.capture();
        // A dot of radius 5 on the first sample, or a line 5 wide with butt ends.
        QVERIFY(near(image.pixel(300, 200), Pen));
        QVERIFY(near(image.pixel(300, 201), Pen));
        // Three pixels left of the start lies within a dot's radius of 5, but before the butt end
        // of a line that begins at 300.
        QCOMPARE(near(image.pixel(297, 200), Pen), !line);
        // Forty pixels to the right only a line can reach.
        QCOMPARE(near(image.pixel(340, 200), Pen), line);
        QVERIFY(near(image.pixel(340, 204), Plain));
        QVERIFY(near(image.pixel(300, 207), Plain));
    }

    void strokesAreNeverJoined()
    {
        EditorWindow fixture;
        QVERIFY(fixture.decoded());
        fixture.tap(OperateType::brush);
        stroke(fixture.area(), line(QPoint(200, 150), QPoint(400, 150), 6));
        stroke(fixture.area(), line(QPoint(200, 300), QPoint(400, 300), 6));
        const QImage image = fixture.capture();
        QVERIFY(near(image.pixel(300, 150), Pen));
        QVERIFY(near(image.pixel(300, 300), Pen));
        // Nothing runs from the end of one to the start of the other.
        QVERIFY(near(image.pixel(300, 225), Plain));
        QVERIFY(near(image.pixel(200, 225), Plain));
        const QList<Point>& points = fixture.editor->state().painterController()->points();
        // Six samples for each stroke, all kept in one list. Only the pointer id tells where one
        // stroke ends and the next begins.
        QCOMPARE(points.size(), 12);
        QVERIFY(points.first().pointerId != points.last().pointerId);
    }

    // The right button goes down and up in the middle of a left stroke. Its own two events must
    // add no point and must not end the stroke, while the moves in between still count.
    void aSecondButtonDoesNothingDuringAStroke()
    {
        EditorWindow fixture;
        QVERIFY(fixture.decoded());
        fixture.tap(OperateType::brush);
        QWidget* area = fixture.area();
        press(area, QPoint(200, 200));
        move(area, QPoint(220, 200));
        press(area, QPoint(500, 300), Qt::RightButton);
        move(area, QPoint(240, 200));
        release(area, QPoint(500, 300), Qt::RightButton);
        move(area, QPoint(260, 200));
        release(area, QPoint(280, 200));
        const SignatureController* controller = fixture.editor->state().painterController();
        // Press, three moves and the release of the first button: one stroke.
        QCOMPARE(controller->points().size(), 5);
        for (const Point& point : controller->points())
            QCOMPARE(point.pointerId, controller->points().first().pointerId);
        QCOMPARE(controller->undoStack().size(), 1);
        // The release of the first button has to clear the active pointer.
        QVERIFY(!fixture.editor->state().liveBoard()->activePointer());
    }

    // Each undo removes a whole stroke of 5 points, not one point.
    void undoTakesStrokesBackOneByOne()
    {
        EditorWindow fixture;
        QVERIFY(fixture.decoded());
        fixture.tap(OperateType::brush);
        for (int y : { 120, 200, 280 })
            stroke(fixture.area(), line(QPoint(200, y), QPoint(400, y), 5));
        CustomImageEditorState& state = fixture.editor->state();
        auto* undo = fixture.editor->findChild<QAbstractButton*>(QStringLiteral("undoButton"));
        QVERIFY(undo && undo->isVisible());
        // Three strokes hold 15 points, so the counts fall to 10, 5 and 0. The fourth click finds
        // nothing to undo and must leave the list empty.
        const QList<int> remaining { 10, 5, 0, 0 };
        for (int expected : remaining) {
            QTest::mouseClick(undo, Qt::LeftButton);
            QCOMPARE(state.painterController()->points().size(), expected);
        }
        const QImage image = fixture.capture();
        QVERIFY(near(image.pixel(300, 120), Plain));
    }

    void undoAfterAColourChangeReachesOnlyTheNewColour()
    {
        EditorWindow fixture;
        QVERIFY(fixture.decoded());
        fixture.tap(OperateType::brush);
        stroke(fixture.area(), line(QPoint(200, 150), QPoint(400, 150), 5));
        QTest::mouseClick(swatchOf(fixture.editor, 0xFF1F8BE5), Qt::LeftButton);
        auto* undo = fixture.editor->findChild<QAbstractButton*>(QStringLiteral("undoButton"));
        QTest::mouseClick(undo, Qt::LeftButton);
        // Undo has nothing of the new colour to take back yet, and the earlier stroke, frozen by
        // the colour change, must survive the click.
        QVERIFY(near(fixture.capture().pixel(300, 150), Pen));
        stroke(fixture.area(), line(QPoint(200, 250), QPoint(400, 250), 5));
        QVERIFY(near(fixture.capture().pixel(300, 250), 0xFF1F8BE5));
        QTest::mouseClick(undo, Qt::LeftButton);
        const QImage image = fixture.capture();
        QVERIFY(near(image.pixel(300, 250), Plain));
        QVERIFY(near(image.pixel(300, 150), Pen));
    }

    // Three strokes of three colours cross at (300, 200), and the colour seen there tells the
    // order of the layers. The live board lies on top; beneath it the oldest frozen layer is
    // uppermost.
    void newerFrozenLayersLieBelowOlderOnes()
    {
        EditorWindow fixture;
        QVERIFY(fixture.decoded());
        fixture.tap(OperateType::brush);
        // Red across, blue down through it, green across both.
        QTest::mouseClick(swatchOf(fixture.editor, 0xFFFA4D32), Qt::LeftButton);
        stroke(fixture.area(), line(QPoint(200, 200), QPoint(400, 200), 5));
        QTest::mouseClick(swatchOf(fixture.editor, 0xFF1F8BE5), Qt::LeftButton);
        stroke(fixture.area(), line(QPoint(300, 100), QPoint(300, 300), 5));
        // Blue is still live here and covers the frozen red.
        QVERIFY(near(fixture.capture().pixel(300, 200), 0xFF1F8BE5));
        QTest::mouseClick(swatchOf(fixture.editor, 0xFF2DA24A), Qt::LeftButton);
        // Choosing green freezes blue below red, so the crossing changes colour although nothing
        // new was drawn.
        QVERIFY(near(fixture.capture().pixel(300, 200), 0xFFFA4D32));
        stroke(fixture.area(), line(QPoint(250, 250), QPoint(350, 150), 5));
        const QImage image = fixture.capture();
        QVERIFY(near(image.pixel(300, 200), 0xFF2DA24A));
        // Only the red stroke passes here. Its green part is 77 against the starting pen's 67,
        // more than the tolerance of 6, so this also shows that the chosen swatch's red was used.
        QVERIFY(near(image.pixel(350, 200), 0xFFFA4D32));
        QVERIFY(near(image.pixel(300, 120), 0xFF1F8BE5));
        // What the user sees is what is saved.
        const QImage shown = fixture.area()->grab().toImage();
        QVERIFY(near(shown.pixel(300, 200), 0xFF2DA24A));
        QVERIFY(near(shown.pixel(350, 200), 0xFFFA4D32));
    }

    // The mark and the pen differ at the start: the swatch is 0xFFFA4D32, the pen 0xFFF44336. The
    // first tap on the marked swatch is therefore a real colour change, and only the second is one
    // without effect.
    void penStartsInTheStandardRedWhileTheFirstSwatchIsMarked()
    {
        EditorWindow fixture;
        QVERIFY(fixture.decoded());
        fixture.tap(OperateType::brush);
        CircleColorWidget* first = swatchOf(fixture.editor, 0xFFFA4D32);
        QVERIFY(first->isMarked());
        QCOMPARE(fixture.editor->state().painterColor().rgba(), Pen);
        QTest::mouseClick(first, Qt::LeftButton);
        QCOMPARE(fixture.editor->state().painterColor().rgba(), QRgb(0xFFFA4D32));
        // Tapping the colour in use changes nothing.
        const auto layers = fixture.editor->state().brushLayers().size();
        QTest::mouseClick(first, Qt::LeftButton);
        QCOMPARE(fixture.editor->state().brushLayers().size(), layers);
    }

    void nothingIsDrawnUnlessTheBrushIsMarked_data()
    {
        QTest::addColumn<int>("tool");
        QTest::newRow("none") << int(OperateType::non);
        QTest::newRow("批注") << int(OperateType::text);
        QTest::newRow("旋转") << int(OperateType::rotated);
        QTest::newRow("线条 tapped twice") << int(OperateType::brush);
    }
    // Covers no tool, the other two tools, and the brush switched off again by a second tap.
    void nothingIsDrawnUnlessTheBrushIsMarked()
    {
        QFETCH(int, tool);
        EditorWindow fixture;
        QVERIFY(fixture.decoded());
        if (tool == int(OperateType::brush))
            fixture.tap(OperateType::brush);
        // For the brush row this is the second tap, which takes the mark away again.
        if (tool != int(OperateType::non))
            fixture.tap(OperateType(tool));
        QVERIFY(!fixture.editor->state().panelController().isCurrentOperateType(OperateType::brush));
        // The events go straight to the area, even in the row where the caption page lies over it,
        // so it is the area itself that has to refuse them.
        stroke(fixture.area(), line(QPoint(200, 200), QPoint(400, 200), 5));
        QVERIFY(fixture.editor->state().painterController()->points().isEmpty());
    }

    // Counts how often the cached part of the area is built. Drawing a stroke must not raise that
    // count, or each mouse move would cost a full repaint.
    void aNewPointRepaintsOnlyTheLiveBoard()
    {
        EditorWindow fixture;
        QVERIFY(fixture.decoded());
        fixture.tap(OperateType::brush);
        QWidget* area = fixture.area();
        // Builds the cache before the count is taken, so that a first build is not blamed on the
        // stroke.
        area->repaint();
        const int builds = fixture.area()->cacheBuilds();
        press(area, QPoint(200, 200));
        for (int x = 210; x < 400; x += 10) {
            move(area, QPoint(x, 200));
            // repaint() paints at once. Without it several moves could be merged into one paint,
            // and a rebuild for each point would go unnoticed.
            area->repaint();
        }
        release(area, QPoint(400, 200));
        area->repaint();
        QCOMPARE(fixture.area()->cacheBuilds(), builds);
        QVERIFY(near(area->grab().toImage().pixel(300, 200), Pen));
    }

    void aNewPointAddsOnlyItsOwnSegmentToTheBoard_data()
    {
        // Samples of a zig-zag with sharp turns that crosses itself, after a
        // first stroke of the same colour.
        QTest::addColumn<int>("samples");
        QTest::newRow("dot") << 3;
        QTest::newRow("dot turned line") << 4;
        QTest::newRow("long zig-zag") << 60;
    }
    // Paints after each event, so the board grows piece by piece, then compares the result with a
    // capture drawn in one go.
    void aNewPointAddsOnlyItsOwnSegmentToTheBoard()
    {
        QFETCH(int, samples);
        EditorWindow fixture;
        QVERIFY(fixture.decoded());
        fixture.tap(OperateType::brush);
        QWidget* area = fixture.area();
        // An earlier stroke that the zig-zag crosses, so mending the board also has to leave older
        // ink whole.
        stroke(area, line(QPoint(150, 250), QPoint(650, 250), 20));
        area->repaint();
        const int builds = fixture.area()->liveBuilds();
        QList<QPoint> zigzag;
        // Odd samples lie at y 180, even ones between 296 and 320. The x usually grows but steps
        // back at each fifth sample: 240 at i = 4, then 235 at i = 5. The last of 60 is at x 625,
        // inside the region compared below.
        for (int i = 0; i < samples; ++i)
            zigzag.append(QPoint(200 + i * 7 + (i % 5) * 3, i % 2 ? 180 : 320 - (i % 7) * 4));
        press(area, zigzag.first());
        area->repaint();
        for (qsizetype i = 1; i + 1 < zigzag.size(); ++i) {
            move(area, zigzag[i]);
            area->repaint();
        }
        release(area, zigzag.last());
        area->repaint();
        // The dot giving way to a line is mended in place, not by painting the board again.
        QCOMPARE(fixture.area()->liveBuilds(), builds);
        // What the user sees is what a whole board painted at once shows; only
        // the soft edges where segments meet may be a little stronger.
        const QImage shown = area->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage saved = fixture.capture().convertToFormat(QImage::Format_RGB32);
        int inked = 0;
        for (int y = 100; y < 400; ++y) {
            for (int x = 100; x < 700; ++x) {
                QVERIFY2(near(shown.pixel(x, y), saved.pixel(x, y), 64),
                    qPrintable(QStringLiteral("at %1,%2").arg(x).arg(y)));
                inked += near(saved.pixel(x, y), Pen) ? 1 : 0;
            }
        }
        // Keeps two empty boards from passing as equal. The first stroke alone is 500 long and 5
        // wide, about 2500 pixels less its soft edges.
        QVERIFY(inked > 2000);
    }

    // Sends no stroke, but asks which widget lies under the pointer, as that decides who would get
    // a real press.
    void aStrokeCanStartUnderTheTopBar()
    {
        EditorWindow fixture;
        QVERIFY(fixture.decoded());
        fixture.tap(OperateType::brush);
        // Beside its buttons the bar lets the pointer through to the area.
        QCOMPARE(fixture.editor->childAt(QPoint(500, 20)), fixture.area());
        // At (20, 20) a control of the bar is on top, and it must keep its clicks.
        QVERIFY(fixture.editor->childAt(QPoint(20, 20)) != fixture.area());
    }
};

KOLVANE_TEST_CLASS(TestDrawingBoard)
#include "test_drawing_board.moc"
