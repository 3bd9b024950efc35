/*
 * Drives captions through their whole life in the image editor: typed on the caption page, placed
 * in the editor state, dragged or deleted on the picture area, and drawn into the capture. Tests
 * with an EditorWindow wait for decoded() before they touch any tool. Some go through the page's
 * real controls, others put a caption straight into the state and send mouse events to the area.
 * Positions are held in captured coordinates, and fromCaptured() turns them into the view
 * coordinates that the mouse helpers need. The last two tests check the blur and the dashed
 * outline on plain images, without an editor.
 */
#include "EditorFixture.h"
#include "SuiteMain.h"
#include "platform/views/GaussianBlur.h"
#include "widgets/imageEditor/CaptionSizeSlider.h"
#include "widgets/imageEditor/CircleColorWidget.h"
#include "widgets/imageEditor/DashBorder.h"
#include "widgets/imageEditor/EditorDeleteCard.h"
#include "widgets/imageEditor/EditorPanelController.h"
#include "widgets/imageEditor/FloatTextModel.h"
#include "widgets/imageEditor/SignatureController.h"
#include "widgets/imageEditor/TextEditorPage.h"

#include <QTest>

using namespace editortest;

namespace {
TextEditorPage* pageOf(const EditorWindow& fixture) { return fixture.editor->findChild<TextEditorPage*>(); }

// Compares the whole colour, alpha included, so callers must give it as 0xFF......; with no match
// the result is null, which the click helpers cannot use.
CircleColorWidget* swatchOn(TextEditorPage* page, QRgb color)
{
    for (CircleColorWidget* swatch : page->swatches()) {
        if (swatch->color().rgba() == color)
            return swatch;
    }
    return nullptr;
}

// Skips the caption page. The sizes are settled here because the tests read box() right away to
// find where to press, before any paint need have happened.
FloatTextModel* place(CustomImageEditorState& state, const QString& text, QPointF at, QRgb color = 0xFF222222)
{
    auto* caption
        = new FloatTextModel(text, FloatTextModel::Style { QColor::fromRgba(color), 30, QFont::Bold }, at.x(), at.y());
    state.addText(caption);
    state.settleCaptionSizes();
    return caption;
}
} // namespace

class TestCaptions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Follows the page from opening to "取消". The bars and the trash can swap places while the page
    // is open, and the tool's mark outlives the page.
    void theCaptionPageOpensOverTheEditor()
    {
        EditorWindow fixture;
        QVERIFY(fixture.decoded());
        EditorPanelController& panel = fixture.editor->state().panelController();
        fixture.tap(OperateType::text);
        TextEditorPage* page = pageOf(fixture);
        QVERIFY(page && page->isVisible());
        QCOMPARE(page->geometry(), fixture.editor->rect());
        QVERIFY(!panel.topBarVisible() && !panel.bottomBarVisible() && panel.trashCanVisible());
        // Focus may arrive only after the event loop has run, so this waits instead of checking
        // once.
        QTRY_VERIFY(page->field()->hasFocus());
        // A click that no control takes gives the focus back to the field.
        page->setFocus();
        QVERIFY(!page->field()->hasFocus());
        QTest::mouseClick(page, Qt::LeftButton, Qt::NoModifier, QPoint(500, 80));
        QVERIFY(page->field()->hasFocus());
        // "取消" places nothing and brings the bars back.
        QTest::mouseClick(page->findChild<QAbstractButton*>(QStringLiteral("cancelButton")), Qt::LeftButton);
        // The page can outlast the click for a moment; the check repeats until the editor no
        // longer has it as a child.
        QTRY_VERIFY(!pageOf(fixture));
        QVERIFY(fixture.editor->state().textModels().isEmpty());
        QVERIFY(panel.topBarVisible() && panel.bottomBarVisible() && !panel.trashCanVisible());
        // The tool stays marked: a second tap only unmarks it.
        fixture.tap(OperateType::text);
        QVERIFY(!pageOf(fixture));
        QVERIFY(panel.isCurrentOperateType(OperateType::non));
    }

    // Sets each property through its own control, then reads all of them back from the single
    // caption that "captionDoneButton" leaves in the state.
    void doneTakesColourSizeAndWeight()
    {
        EditorWindow fixture;
        QVERIFY(fixture.decoded());
        fixture.tap(OperateType::text);
        TextEditorPage* page = pageOf(fixture);
        QTest::mouseClick(page->findChild<QAbstractButton*>(QStringLiteral("boldButton")), Qt::LeftButton);
        page->slider()->setValue(36);
        QTest::mouseClick(swatchOn(page, 0xFF1F8BE5), Qt::LeftButton);
        page->field()->setPlainText(QStringLiteral("这里再亮一点"));
        // Must be read before the button is clicked, as the page and its field are gone
        // afterwards.
        const QPoint fieldAt = page->field()->mapTo(fixture.window.get(), QPoint(0, 0));
        QTest::mouseClick(page->findChild<QAbstractButton*>(QStringLiteral("captionDoneButton")), Qt::LeftButton);
        QTRY_VERIFY(!pageOf(fixture));
        const QList<FloatTextModel*>& captions = fixture.editor->state().textModels();
        QCOMPARE(captions.size(), 1);
        QCOMPARE(captions[0]->text, QStringLiteral("这里再亮一点"));
        QCOMPARE(captions[0]->style.color.rgba(), QRgb(0xFF1F8BE5));
        QCOMPARE(captions[0]->style.fontSize, 36.0);
        QCOMPARE(captions[0]->style.fontWeight, int(QFont::Bold));
        // Where the field was, moved up by the top bar's 44.
        QCOMPARE(captions[0]->left, qreal(fieldAt.x()));
        // A field whose corner is at y 144 in the window gives a caption with top 100; x is taken
        // over unchanged.
        QCOMPARE(captions[0]->top, qreal(fieldAt.y() - 44));
        QVERIFY(!captions[0]->isSelected);
    }

    // On a turned area the caption shows turned; as seen it still begins
    // where the words were typed (the field's corner, less the top bar).
    void aCaptionTypedOnATurnedAreaBeginsWhereItWasTyped_data()
    {
        QTest::addColumn<int>("turns");
        for (int turns = 0; turns < 4; ++turns)
            QTest::addRow("%d turns", turns) << turns;
    }
    // Runs once for each row, from no turn to three. The turns are made before the page opens, so
    // placing the caption has to undo them to keep the words where they were typed.
    void aCaptionTypedOnATurnedAreaBeginsWhereItWasTyped()
    {
        QFETCH(int, turns);
        EditorWindow fixture;
        QVERIFY(fixture.decoded());
        CustomImageEditorState& state = fixture.editor->state();
        for (int i = 0; i < turns; ++i)
            state.rotateCanvasPlate();
        fixture.tap(OperateType::text);
        TextEditorPage* page = pageOf(fixture);
        QVERIFY(page);
        page->field()->setPlainText(QStringLiteral("看这里"));
        const QPoint fieldAt = page->field()->mapTo(fixture.window.get(), QPoint(0, 0));
        QTest::mouseClick(page->findChild<QAbstractButton*>(QStringLiteral("captionDoneButton")), Qt::LeftButton);
        QTRY_VERIFY(!pageOf(fixture));
        QCOMPARE(state.textModels().size(), 1);
        // The box is in captured coordinates. After a turn its top left corner need not be the one
        // seen at the top left, so all four corners are mapped and joined into the rectangle as
        // seen.
        const QRectF box = state.textModels().first()->box();
        // Starts as a null rectangle, which a union ignores. For the same reason each corner gets
        // a size of 0.001: a rectangle of no size would be dropped and its corner lost.
        QRectF seen;
        for (const QPointF& corner : { box.topLeft(), box.topRight(), box.bottomLeft(), box.bottomRight() })
            seen |= QRectF(fixture.area()->fromCaptured(corner), QSizeF(0.001, 0.001));
        // Less than one pixel in x and y together is allowed, which leaves room for rounding in
        // the mapping but not for a wrong corner.
        QVERIFY2((seen.topLeft() - QPointF(fieldAt.x(), fieldAt.y() - 44)).manhattanLength() < 1,
            qPrintable(QStringLiteral("seen from %1, %2").arg(seen.left()).arg(seen.top())));
    }

    // Works on bare models, without an editor, as settleSize() needs only the text and the style.
    void captionBoxes()
    {
        FloatTextModel empty(QString(), FloatTextModel::Style { Qt::red, 20, QFont::Normal }, 0, 0);
        empty.settleSize();
        QVERIFY(empty.size);
        // An empty text still gets a box 10 wide, so the width never rests on the glyphs alone.
        QCOMPARE(empty.size->width(), 10.0);
        FloatTextModel shortOne(QStringLiteral("ab"), FloatTextModel::Style { Qt::red, 20, QFont::Normal }, 0, 0);
        shortOne.settleSize();
        QVERIFY(shortOne.size->width() > 10 && shortOne.size->width() < 60);
        FloatTextModel longOne(
            QString(80, QLatin1Char('m')), FloatTextModel::Style { Qt::red, 20, QFont::Normal }, 0, 0);
        longOne.settleSize();
        // Wrapped inside the widest box; as narrow as its wrapped lines allow.
        QVERIFY(longOne.size->width() <= 335.0 && longOne.size->width() > 300);
        // Shows that the 80 letters wrapped: were the short box 30 high, the long one would have
        // to be higher than 52, which one line of the same font would not reach.
        QVERIFY(longOne.size->height() > 2 * shortOne.size->height() - 8);
        // Set once: a later change of text does not move it.
        const QSizeF first = *shortOne.size;
        // Half as many letters would give a smaller box if it were measured again, so an equal
        // size proves that the second settleSize() kept the first result.
        shortOne.text = QString(40, QLatin1Char('m'));
        shortOne.settleSize();
        QCOMPARE(*shortOne.size, first);
    }

    void dragFollowsThePointer_data()
    {
        QTest::addColumn<int>("turns");
        QTest::newRow("upright") << 0;
        QTest::newRow("one turn") << 1;
    }
    // One caption goes through two drags: the first passes over the delete card and ends beside
    // it, the second ends on it. With a turn, the pointer's path in the view has to be turned back
    // before it is added to the caption's captured position.
    void dragFollowsThePointer()
    {
        QFETCH(int, turns);
        EditorWindow fixture;
        QVERIFY(fixture.decoded());
        CustomImageEditorState& state = fixture.editor->state();
        for (int i = 0; i < turns; ++i)
            state.rotateCanvasPlate();
        // Tools do not matter: the brush is marked and the caption still moves.
        fixture.tap(OperateType::brush);
        FloatTextModel* caption = place(state, QStringLiteral("看这里"), QPointF(150, 100));
        FloatTextModel* other = place(state, QStringLiteral("别动"), QPointF(300, 300));
        EditorPictureArea* area = fixture.area();
        // Pressing the middle of the box keeps the grab well inside the caption, even after
        // rounding to whole pixels.
        const QPoint grab = area->fromCaptured(caption->box().center()).toPoint();
        const QPointF startBox = area->fromCaptured(caption->box().topLeft());
        press(area, grab);
        move(area, grab + QPoint(40, 25));
        QVERIFY(caption->isSelected);
        EditorPanelController& panel = state.panelController();
        QVERIFY(!panel.topBarVisible() && panel.trashCanVisible());
        QCOMPARE(fixture.editor->deleteCard()->text(), QStringLiteral("移动到此处删除"));
        const QPointF movedBox = area->fromCaptured(caption->box().topLeft());
        // The box must move by the same 40 and 25 as the pointer, measured in the view; 1.5 leaves
        // room for rounding. A shift applied without regard to the turn would fail in the "one
        // turn" row.
        QVERIFY(qAbs(movedBox.x() - startBox.x() - 40) < 1.5 && qAbs(movedBox.y() - startBox.y() - 25) < 1.5);
        // The caption took the press, so the marked brush got no points from it.
        QVERIFY(state.painterController()->points().isEmpty());
        // Over the card the text turns hot; released beside it, the caption stays.
        move(area, QPoint(470, 480));
        QCOMPARE(fixture.editor->deleteCard()->text(), QStringLiteral("释放后删除"));
        move(area, QPoint(470, 300));
        QCOMPARE(fixture.editor->deleteCard()->text(), QStringLiteral("移动到此处删除"));
        release(area, QPoint(470, 300));
        QCOMPARE(state.textModels().size(), 2);
        QVERIFY(!caption->isSelected);
        QVERIFY(panel.topBarVisible() && !panel.trashCanVisible());
        // Released over the card, it goes; the other stays.
        const QPoint again = area->fromCaptured(caption->box().center()).toPoint();
        // The grab point had to be worked out again, because the first drag left the caption in a
        // new place.
        press(area, again);
        move(area, QPoint(470, 480));
        release(area, QPoint(470, 480));
        // Only the list is compared. The pointer to the deleted caption must not be followed from
        // here on.
        QCOMPARE(state.textModels(), QList<FloatTextModel*> { other });
        QCOMPARE(fixture.editor->deleteCard()->text(), QStringLiteral("移动到此处删除"));
    }

    // The panel keeps one pointer position in common coordinates, whichever widget got the move.
    // The bottom bar's origin lies at (0, 495) there, so its point (10, 20) becomes (10, 515),
    // while a point on the picture area stays as it is.
    void everyPointerMoveReachesThePanel()
    {
        EditorWindow fixture;
        QVERIFY(fixture.decoded());
        EditorPanelController& panel = fixture.editor->state().panelController();
        QTest::mouseMove(fixture.editor->bottomBar(), QPoint(10, 20));
        QCOMPARE(panel.lastPointer(), std::optional<QPointF>(QPointF(10, 515)));
        QTest::mouseMove(fixture.area(), QPoint(300, 40));
        QCOMPARE(panel.lastPointer(), std::optional<QPointF>(QPointF(300, 40)));
    }

    // Cancels at the point where a release would delete the caption in the drag test above. Only a
    // release may delete; a cancel has to unselect the caption and bring the bars back all the
    // same.
    void aCancelledDragKeepsTheCaption()
    {
        EditorWindow fixture;
        QVERIFY(fixture.decoded());
        CustomImageEditorState& state = fixture.editor->state();
        FloatTextModel* caption = place(state, QStringLiteral("留着"), QPointF(200, 200));
        const QPoint grab = fixture.area()->fromCaptured(caption->box().center()).toPoint();
        press(fixture.area(), grab);
        move(fixture.area(), QPoint(470, 480));
        fixture.area()->cancelDrag();
        QCOMPARE(state.textModels().size(), 1);
        QVERIFY(!caption->isSelected);
        QVERIFY(state.panelController().topBarVisible());
    }

    // The screen, not only the saved picture: a caption dragged away or
    // deleted leaves nothing where it was.
    void aMovedOrDeletedCaptionLeavesNothingBehind()
    {
        EditorWindow fixture;
        QVERIFY(fixture.decoded());
        CustomImageEditorState& state = fixture.editor->state();
        EditorPictureArea* area = fixture.area();
        FloatTextModel* moved = place(state, QStringLiteral("■■■■"), QPointF(200, 200), 0xFF000000);
        FloatTextModel* deleted = place(state, QStringLiteral("■■■■"), QPointF(500, 100), 0xFF000000);
        // Taken before the drag. With the area not turned, captured and view coordinates agree
        // here, so these rectangles serve both for the mouse and for the grabbed image.
        const QRect movedFrom = moved->box().toAlignedRect();
        const QRect deletedFrom = deleted->box().toAlignedRect();
        // A colour change renews what the picture area keeps drawn.
        state.changePainterColor(QColor::fromRgba(0xFF2DA24A));
        // Looks for one pixel with a grey below 40, which the black blocks give and the light
        // picture does not. Parts of the box outside the image are skipped, since pixel() must not
        // be asked for them.
        const auto darkIn = [](const QImage& image, QRect box) {
            for (int y = box.top(); y <= box.bottom(); ++y) {
                for (int x = box.left(); x <= box.right(); ++x) {
                    if (image.rect().contains(x, y) && qGray(image.pixel(x, y)) < 40)
                        return true;
                }
            }
            return false;
        };
        const QImage before = area->grab().toImage();
        // Without this check the later ones could pass simply because the captions were never
        // drawn.
        QVERIFY(darkIn(before, movedFrom) && darkIn(before, deletedFrom));

        const QPoint grab = movedFrom.center();
        press(area, grab);
        move(area, grab + QPoint(10, 10));
        move(area, grab + QPoint(40, 200));
        release(area, grab + QPoint(40, 200));
        state.deleteTextWidget(deleted);
        // Lets queued repaint requests run before the area is looked at again.
        QCoreApplication::processEvents();

        const QImage after = area->grab().toImage();
        // The new box must be clear of the old one, or the caption's own pixels would count as
        // something left behind.
        QVERIFY(!moved->box().toAlignedRect().intersects(movedFrom));
        QVERIFY(darkIn(after, moved->box().toAlignedRect()));
        QVERIFY(!darkIn(after, movedFrom));
        QVERIFY(!darkIn(after, deletedFrom));
    }

    // Looks at the saved picture instead of the screen: one caption lies inside, one hangs over
    // the lower right corner, and one is deleted before the capture.
    void captionsAreInTheCaptureCutAtTheEdges()
    {
        EditorWindow fixture;
        QVERIFY(fixture.decoded());
        CustomImageEditorState& state = fixture.editor->state();
        place(state, QStringLiteral("■■■■"), QPointF(200, 200), 0xFF000000);
        FloatTextModel* edge = place(state, QStringLiteral("■■■■■■"), QPointF(950, 480), 0xFF000000);
        FloatTextModel* gone = place(state, QStringLiteral("■■■■"), QPointF(500, 100), 0xFF000000);
        state.deleteTextWidget(gone);
        const QImage image = fixture.capture();
        // The capture has the size of the picture area at ratio 1, not the 800 × 400 of the file,
        // so the coordinates used for placing also find the pixels.
        QCOMPARE(image.size(), QSize(1000, 500));
        const auto darkIn = [&image](QRect box) {
            for (int y = box.top(); y <= box.bottom(); ++y) {
                for (int x = box.left(); x <= box.right(); ++x) {
                    if (image.rect().contains(x, y) && qGray(image.pixel(x, y)) < 40)
                        return true;
                }
            }
            return false;
        };
        QVERIFY(darkIn(QRect(200, 200, 120, 40)));
        // This rectangle ends exactly at the capture's corner: 950 + 50 = 1000 and 480 + 20 = 500.
        // The part of the caption that fits must be there.
        QVERIFY(darkIn(QRect(950, 480, 50, 20)));
        // Makes sure the caption really reaches past the edge, so that the check above is about a
        // cut one.
        QVERIFY(edge->box().right() > 1000);
        QVERIFY(!darkIn(QRect(500, 100, 120, 40)));
    }

    // The image is white in columns 0 to 19 and black from 20 on, so the blur can be followed
    // along one row while the corners lie far from the change.
    void blurIsAClampedGaussian()
    {
        QImage sharp(40, 20, QImage::Format_ARGB32_Premultiplied);
        sharp.fill(Qt::white);
        for (int y = 0; y < 20; ++y)
            for (int x = 20; x < 40; ++x)
                sharp.setPixel(x, y, qRgb(0, 0, 0));
        const QImage soft = GaussianBlur::blurred(sharp, 2.5);
        // A smooth ramp across the edge, falling all the way.
        int previous = 256;
        for (int x = 14; x < 26; ++x) {
            const int grey = qGray(soft.pixel(x, 10));
            QVERIFY(grey <= previous);
            previous = grey;
        }
        // Column 19 is the last white one. It has to be a clear mixture; an image that was not
        // blurred would still give 255 here and pass the falling check.
        QVERIFY(qGray(soft.pixel(19, 10)) > 20 && qGray(soft.pixel(19, 10)) < 235);
        // Edges clamped: the frame does not darken or fade at its border.
        QCOMPARE(qGray(soft.pixel(0, 0)), 255);
        // Were pixels beyond the border taken as transparent, the alpha would drop below 255 here.
        QCOMPARE(qAlpha(soft.pixel(0, 0)), 255);
        QCOMPARE(qGray(soft.pixel(39, 19)), 0);
    }

    // Reads the pixels of the top side back as a string, so a shifted or missing dash shows at
    // once in the failure message.
    void dashedOutlineAlongOneSide()
    {
        QImage image(60, 30, QImage::Format_RGB32);
        image.fill(Qt::black);
        QPainter painter(&image);
        DashBorder::paint(painter, QRectF(10, 10, 30, 10));
        // Painting has to be finished before the image's pixels are read.
        painter.end();
        // Top side, left to right from x 10: dashes 14..18, 22..26, 30..34; none after 38.
        QString row;
        for (int x = 10; x < 40; ++x)
            row += qGray(image.pixel(x, 10)) > 128 ? QLatin1Char('#') : QLatin1Char('.');
        // Gaps and dashes are 4 long and the side starts with a gap: 4 + 3 × 4 + 2 × 4 = 24
        // pixels, then 6 empty ones. A fourth dash would begin at x 38 with 2 pixels left, and is
        // not drawn.
        QCOMPARE(row, QStringLiteral("....####....####....####......"));
    }
};

KOLVANE_TEST_CLASS(TestCaptions)
#include "test_captions.moc"
