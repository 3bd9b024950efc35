/*
 * Exercises the image editor's panels on two levels: some tests drive an EditorPanelController
 * alone, with nothing behind it but a height function, and the rest open an EditorWindow and watch
 * its widgets follow the state. A caption drag begins with moveText, takes positions through
 * pointerMoving and ends in releaseText, which judges the last position seen. Tool taps change the
 * selected operate type, which decides whether the reset button, undo button and swatches show.
 * Tests that turn the picture first require decoded().
 */
#include "EditorFixture.h"
#include "SuiteMain.h"
#include "widgets/imageEditor/CircleColorWidget.h"
#include "widgets/imageEditor/EditorDeleteCard.h"
#include "widgets/imageEditor/EditorPanelController.h"

#include <QTest>

using namespace editortest;

Q_DECLARE_METATYPE(std::optional<QSizeF>)

class TestEditorPanelController : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void startValues()
    {
        EditorPanelController panel([] { return 600.0; });
        QCOMPARE(panel.colorSelected(), QRgb(0xFFFA4D32));
        QCOMPARE(panel.operateType(), OperateType::non);
        QVERIFY(panel.topBarVisible() && panel.bottomBarVisible() && !panel.trashCanVisible());
        QCOMPARE(panel.trashCanColor(), QRgb(0x26FFFFFF));
        // The offset counts x from the left edge but y from the bottom, so the card's top depends
        // on the height function: 600 - 80 - 77 = 443. Changing the offset or the card's size also
        // moves the bounds that hitTest_data relies on.
        QCOMPARE(panel.trashCanOffset(), QPointF(400, 80));
        // 400 from the left, its bottom 80 above the window's bottom edge.
        QCOMPARE(panel.trashCanRect(), QRectF(400, 443, 153, 77));
    }

    // The pointer is the centre of the caption, whose box reaches half its size to each side. A 20
    // × 10 box at x 390 ends at 400 and merely meets the card, which doesn't count; at 391 it ends
    // at 401 and overlaps. Each side is tried at contact and one pixel further in.
    void hitTest_data()
    {
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<std::optional<QSizeF>>("size");
        QTest::addColumn<bool>("over");
        const std::optional<QSizeF> box = QSizeF(20, 10);
        const std::optional<QSizeF> unset;
        // The card spans x 400..553 and y 443..520.
        QTest::newRow("inside") << QPointF(470, 480) << box << true;
        QTest::newRow("touching left") << QPointF(390, 480) << box << false;
        QTest::newRow("1 px over left") << QPointF(391, 480) << box << true;
        QTest::newRow("touching right") << QPointF(563, 480) << box << false;
        QTest::newRow("1 px over right") << QPointF(562, 480) << box << true;
        QTest::newRow("touching top") << QPointF(470, 438) << box << false;
        QTest::newRow("1 px over top") << QPointF(470, 439) << box << true;
        QTest::newRow("touching bottom") << QPointF(470, 525) << box << false;
        QTest::newRow("1 px over bottom") << QPointF(470, 524) << box << true;
        // An unset size leaves little more than the pointer itself: half a pixel inside the left
        // and top edges is over the card, half a pixel outside the left edge is not.
        QTest::newRow("unset size inside") << QPointF(400.5, 443.5) << unset << true;
        QTest::newRow("unset size touching") << QPointF(399.5, 480) << unset << false;
        QTest::newRow("far away") << QPointF(10, 10) << box << false;
    }
    void hitTest()
    {
        QFETCH(QPointF, pointer);
        QFETCH(std::optional<QSizeF>, size);
        QFETCH(bool, over);
        EditorPanelController panel([] { return 600.0; });
        QCOMPARE(panel.isThrowText(pointer, size), over);
    }

    void dragOverTheCardTurnsItHotAndReleaseDeletes()
    {
        EditorPanelController panel([] { return 600.0; });
        QObject caption;
        panel.setCaptionSize([](QObject*) { return std::optional<QSizeF>(QSizeF(40, 20)); });
        panel.moveText(&caption);
        panel.pointerMoving(QPointF(100, 100));
        QCOMPARE(panel.trashCanColor(), QRgb(0x26FFFFFF));
        // A 40 × 20 caption here covers x 430..470 and y 460..480, wholly inside the card, so the
        // colour must change on the move, before any release.
        panel.pointerMoving(QPointF(450, 470));
        QCOMPARE(panel.trashCanColor(), QRgb(0xFFF44336));
        int deleted = 0;
        // Release calls the delete function when the last position is over the card, then clears
        // the colour, the moving kind and the pointer. A pointer left behind would make the second
        // release below delete again, since (450, 470) lies on the card.
        panel.releaseText(&caption, [&deleted] { ++deleted; });
        QCOMPARE(deleted, 1);
        QCOMPARE(panel.trashCanColor(), QRgb(0x26FFFFFF));
        QCOMPARE(panel.movingStuff(), MoveStuff::non);
        QVERIFY(!panel.lastPointer());
        // Released with no pointer seen: at the origin, far from the card.
        panel.moveText(&caption);
        panel.releaseText(&caption, [&deleted] { ++deleted; });
        QCOMPARE(deleted, 1);
    }

    void cardTexts()
    {
        EditorWindow fixture;
        EditorPanelController& panel = fixture.editor->state().panelController();
        EditorDeleteCard* card = fixture.editor->deleteCard();
        QCOMPARE(card->text(), QStringLiteral("移动到此处删除"));
        panel.switchTrashCanColor(true);
        QCOMPARE(card->text(), QStringLiteral("释放后删除"));
        panel.doIdle();
        QCOMPARE(card->text(), QStringLiteral("移动到此处删除"));
    }

    void panelsSlideToTheirPlaces()
    {
        EditorWindow fixture;
        EditorPanelController& panel = fixture.editor->state().panelController();
        QWidget* top = fixture.editor->topBar();
        QWidget* bottom = fixture.editor->bottomBar();
        QWidget* card = fixture.editor->deleteCard();
        QCOMPARE(top->pos(), QPoint(0, 0));
        QCOMPARE(bottom->geometry(), QRect(0, 495, 1000, 105));
        QVERIFY(card->y() >= 600);
        // Each bar leaves by its own edge: the top one goes up by its full height, the bottom one
        // from 495 to 600, just below the view. The card rises from below the window to the place
        // trashCanRect gives at this height. The moves take time, so the positions are polled.
        panel.hidePanel();
        QTRY_COMPARE(top->pos(), QPoint(0, -top->height()));
        QTRY_COMPARE(bottom->pos(), QPoint(0, 600));
        QTRY_COMPARE(card->geometry(), QRect(400, 443, 153, 77));
        panel.showPanel();
        QTRY_COMPARE(top->pos(), QPoint(0, 0));
        QTRY_COMPARE(bottom->pos(), QPoint(0, 495));
        QTRY_VERIFY(card->y() >= 600);
    }

    void rotateTapSequence()
    {
        EditorWindow fixture;
        QVERIFY(fixture.decoded());
        CustomImageEditorState& state = fixture.editor->state();
        EditorPanelController& panel = state.panelController();
        auto* reset = fixture.editor->findChild<QAbstractButton*>(QStringLiteral("resetButton"));
        QVERIFY(!reset->isVisible());
        // The rotate tool turns the picture only on the tap that selects it: the first tap makes
        // one turn, the second just deselects, the third selects again and makes the second turn.
        fixture.tap(OperateType::rotated);
        QCOMPARE(state.quarterTurns(), 1);
        QVERIFY(panel.isCurrentOperateType(OperateType::rotated));
        QVERIFY(fixture.editor->toolButton(OperateType::rotated)->isMarked());
        QVERIFY(reset->isVisible());
        // The captured area is measured before the turn. An odd number of turns swaps its sides to
        // 500 × 1000, so that the turned result is 1000 × 500 again.
        QCOMPARE(state.capturedSize(), QSizeF(500, 1000));
        fixture.tap(OperateType::rotated);
        QCOMPARE(state.quarterTurns(), 1);
        QVERIFY(panel.isCurrentOperateType(OperateType::non));
        QVERIFY(!reset->isVisible());
        fixture.tap(OperateType::rotated);
        QCOMPARE(state.quarterTurns(), 2);
        // Reset drops the turns to zero but keeps the tool selected, unlike a second tap on the
        // tool.
        QTest::mouseClick(reset, Qt::LeftButton);
        QCOMPARE(state.quarterTurns(), 0);
        QVERIFY(panel.isCurrentOperateType(OperateType::rotated));
        // Four turns show the area as none do.
        for (int i = 0; i < 4; ++i)
            state.rotateCanvasPlate();
        QCOMPARE(state.capturedSize(), QSizeF(1000, 500));
        QVERIFY(state.turnTransform().map(QPointF(10, 20)) == QPointF(10, 20));
    }

    void theTurnMapsThePointerBack_data()
    {
        QTest::addColumn<int>("turns");
        QTest::addColumn<QPointF>("captured");
        QTest::addColumn<QPointF>("shown");
        // Captured area 1000 × 500 (even) or 500 × 1000 (odd), turned clockwise into 1000 × 500.
        QTest::newRow("0") << 0 << QPointF(100, 50) << QPointF(100, 50);
        // A clockwise quarter turn takes (x, y) to (height - y, x): with height 1000, (100, 50)
        // lands on (950, 100). Three turns take it to (y, width - x), here (50, 500 - 100) = (50,
        // 400).
        QTest::newRow("1") << 1 << QPointF(100, 50) << QPointF(950, 100);
        QTest::newRow("2") << 2 << QPointF(100, 50) << QPointF(900, 450);
        QTest::newRow("3") << 3 << QPointF(100, 50) << QPointF(50, 400);
    }
    void theTurnMapsThePointerBack()
    {
        QFETCH(int, turns);
        QFETCH(QPointF, captured);
        QFETCH(QPointF, shown);
        EditorWindow fixture;
        QVERIFY(fixture.decoded());
        for (int i = 0; i < turns; ++i)
            fixture.editor->state().rotateCanvasPlate();
        const QPointF mapped = fixture.area()->fromCaptured(captured);
        QVERIFY2(qAbs(mapped.x() - shown.x()) < 1e-6 && qAbs(mapped.y() - shown.y()) < 1e-6,
            qPrintable(QStringLiteral("%1,%2").arg(mapped.x()).arg(mapped.y())));
        const QPointF back = fixture.area()->toCaptured(shown);
        QVERIFY(qAbs(back.x() - captured.x()) < 1e-6 && qAbs(back.y() - captured.y()) < 1e-6);
    }

    void swatchesOnlyWithTheBrush()
    {
        EditorWindow fixture;
        QVERIFY(fixture.decoded());
        auto* undo = fixture.editor->findChild<QAbstractButton*>(QStringLiteral("undoButton"));
        const auto shown = [&] {
            for (CircleColorWidget* swatch : fixture.editor->swatches()) {
                if (!swatch->isVisible())
                    return false;
            }
            return undo->isVisible();
        };
        QVERIFY(!undo->isVisible());
        QVERIFY(!fixture.editor->swatches().first()->isVisible());
        fixture.tap(OperateType::brush);
        QVERIFY(shown());
        QCOMPARE(fixture.editor->swatches().size(), 7);
        fixture.tap(OperateType::text);
        QVERIFY(!undo->isVisible());
        QVERIFY(!fixture.editor->swatches().first()->isVisible());
        // The bar keeps its two rows.
        QCOMPARE(fixture.editor->bottomBar()->height(), 105);
    }

    // "重置" lies over the picture (or the white beside a turned one): it
    // must read on white and on black alike.
    void resetReadsOnAnyPicture_data()
    {
        QTest::addColumn<QRgb>("ground");
        QTest::addColumn<int>("moreTurns");
        QTest::newRow("white beside the turned picture") << QRgb(0xFFFFFFFF) << 0;
        QTest::newRow("white picture, turned twice") << QRgb(0xFFFFFFFF) << 1;
        QTest::newRow("black picture, turned twice") << QRgb(0xFF000000) << 1;
    }
    void resetReadsOnAnyPicture()
    {
        QFETCH(QRgb, ground);
        QFETCH(int, moreTurns);
        QImage picture(2000, 1000, QImage::Format_RGB32);
        picture.fill(QColor::fromRgba(ground));
        EditorWindow fixture(false, {}, picture);
        QVERIFY(fixture.decoded());
        fixture.tap(OperateType::rotated);
        for (int i = 0; i < moreTurns; ++i)
            fixture.editor->state().rotateCanvasPlate();
        auto* reset = fixture.editor->findChild<QAbstractButton*>(QStringLiteral("resetButton"));
        QVERIFY(reset && reset->isVisible());
        // Grabbing the editor over the button's rectangle, not the button alone, brings in
        // whatever lies beneath it, so a see-through ground would show up in the pixels.
        const QImage shot
            = fixture.editor->grab(QRect(reset->mapTo(fixture.editor, QPoint(0, 0)), reset->size())).toImage();
        // Each count matters most on the opposite ground. On white, only the dark pixels prove
        // that the button brings its own backing; on black, only the white ones prove that the
        // words stand out. Grays from 128 to 235 count for neither.
        int white = 0;
        int dark = 0;
        for (int y = 0; y < shot.height(); ++y) {
            for (int x = 0; x < shot.width(); ++x) {
                const int gray = qGray(shot.pixel(x, y));
                white += gray > 235 ? 1 : 0;
                dark += gray < 128 ? 1 : 0;
            }
        }
        // White words, and a dark ground right round them.
        QVERIFY2(white > 30, qPrintable(QString::number(white)));
        QVERIFY2(dark > 300, qPrintable(QString::number(dark)));
    }

    void toolLabelsAndMarks()
    {
        EditorWindow fixture;
        QCOMPARE(fixture.editor->toolButton(OperateType::brush)->text(), QStringLiteral("线条"));
        QCOMPARE(fixture.editor->toolButton(OperateType::text)->text(), QStringLiteral("批注"));
        QCOMPARE(fixture.editor->toolButton(OperateType::rotated)->text(), QStringLiteral("旋转"));
        fixture.tap(OperateType::brush);
        // The selected tool's label takes the controller's starting colour, 0xFFFA4D32; a tool
        // that isn't selected stays gray.
        QCOMPARE(fixture.editor->toolButton(OperateType::brush)->labelColor().rgba(), QRgb(0xFFFA4D32));
        QCOMPARE(fixture.editor->toolButton(OperateType::rotated)->labelColor().rgba(), QRgb(0xFF7F7F7F));
    }
};

KOLVANE_TEST_CLASS(TestEditorPanelController)
#include "test_panel_controller.moc"
