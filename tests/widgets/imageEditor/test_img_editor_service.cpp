/*
 * Tests the editor service from opening a picture over a calling page to the file it leaves on
 * disk. A typical test writes a picture into the temporary folder, opens it through Caller, waits
 * until it is decoded, makes marks with mouse events and answers the confirmation. Caller keeps
 * what the service reports: the paths handed to the save callback, and a flag raised when the
 * service's task ends. Outcomes are then read from those records, the saved pixels, the visible
 * barriers and the toasts. Waiting for the decode comes before touching the editor, because the
 * lookup gives null while there is none.
 */
#include "EditorFixture.h"
#include "MessageCapture.h"
#include "SuiteMain.h"
#include "widgets/dialogManager/ConfirmDialog.h"
#include "widgets/imageEditor/EditorPanelController.h"
#include "widgets/imageEditor/FloatTextModel.h"
#include "widgets/imageEditor/SignatureController.h"
#include "widgets/imgEditorService/ImgEditorService.h"
#include "widgets/overlay/ModalBarrier.h"
#include "widgets/overlay/Toast.h"

#include <QImageReader>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

using namespace editortest;

namespace {
// These colours are how the tests find things in a grabbed or saved image, so they must stay
// distinct from the grey ground, the pen and one another.
constexpr QRgb DotTarget = 0xFF20B020;
constexpr QRgb CaptionTarget = 0xFFC020C0;
constexpr QRgb CaptionInk = 0xFF1F8BE5;

// A grey picture with two small targets: green where a dot is made, magenta
// where a caption's corner is put.
QImage targetsPicture()
{
    QImage picture(800, 400, QImage::Format_RGB32);
    picture.fill(QColor::fromRgba(Plain));
    QPainter painter(&picture);
    painter.fillRect(QRect(180, 80, 40, 40), QColor::fromRgba(DotTarget));
    painter.fillRect(QRect(560, 260, 40, 40), QColor::fromRgba(CaptionTarget));
    return picture;
}

// Only a visible barrier counts, so a hidden one still among the window's children is not taken
// for an open dialog. Null means that nothing is open.
ModalBarrier* openBarrier(QWidget* window)
{
    for (ModalBarrier* barrier : window->findChildren<ModalBarrier*>()) {
        if (barrier->isVisible())
            return barrier;
    }
    return nullptr;
}

// Dismissed toasts are left out even while their widgets still exist, so a caller sees just the
// messages in force.
QStringList toastTexts(QWidget* window)
{
    QStringList texts;
    for (Toast* toast : window->findChildren<Toast*>()) {
        if (!toast->isDismissed())
            texts.append(toast->text());
    }
    return texts;
}

// The page that opens the editor, in its window, and what it was told.
struct Caller {
    // The page is a plain child owned by the window, laid over all of it. The window is shown
    // before any test opens an editor, since later checks ask for visible widgets.
    Caller()
    {
        window = std::make_unique<QWidget>();
        window->resize(1000, 600);
        page = new QWidget(window.get());
        page->setObjectName(QStringLiteral("callingPage"));
        page->setGeometry(window->rect());
        window->show();
    }

    // Starts the service and returns without waiting for it. Both lambdas capture this object, so
    // a Caller has to stay where it is while an editor is open. The window serves as the context
    // for the finishing callback, so it has to outlive the task for the flag to be raised.
    void open(const QString& picture, const QString& savePath)
    {
        QCoro::connect(ImgEditorService().editImageFromUrl(page, picture, savePath,
                           [this](const QString& file) {
                               saved.append(file);
                               // Taken inside the callback because the order is the point: looking
                               // later could not tell whether the editor had closed before or
                               // after the path was reported.
                               editorGoneWhenSaved = window->findChildren<CustomImageEditor*>().isEmpty();
                           }),
            window.get(), [this] { done = true; });
    }
    CustomImageEditor* editor() const { return window->findChild<CustomImageEditor*>(); }
    // Waits up to ten seconds for the display height to get a value, which marks the picture as
    // laid out. The editor is looked up afresh on each poll, so one that does not exist yet, or
    // has closed, gives false and not a null access.
    bool decoded() const
    {
        return QTest::qWaitFor(
            [this] { return editor() && editor()->state().imageDisplayHeight().has_value(); }, 10000);
    }
    void tapDone()
    {
        QTest::mouseClick(editor()->findChild<QAbstractButton*>(QStringLiteral("doneButton")), Qt::LeftButton);
    }
    // Waits up to five seconds for a dialog, then presses the named button only if the message is
    // the one asked on saving. Any other dialog, such as the question about leaving, gives false
    // and is left unanswered.
    bool answer(const char* button)
    {
        if (!QTest::qWaitFor([this] { return openBarrier(window.get()) != nullptr; }, 5000))
            return false;
        auto* dialog = qobject_cast<ConfirmDialog*>(openBarrier(window.get())->dialog());
        if (!dialog || dialog->message() != QStringLiteral("确定已完成修改建议？"))
            return false;
        QTest::mouseClick(dialog->findChild<QPushButton*>(QLatin1String(button)), Qt::LeftButton);
        return true;
    }
    // Tests depend on these numbers: six points, which they count afterwards, on a level line at y
    // 200 from x 300 to 500, where the saved pixels are sampled. The brush stays selected.
    void drawStroke()
    {
        QTest::mouseClick(editor()->toolButton(OperateType::brush), Qt::LeftButton);
        stroke(editor()->pictureArea(), line(QPoint(300, 200), QPoint(500, 200), 6));
    }

    std::unique_ptr<QWidget> window;
    // A guarded pointer, because one test deletes the page and others check that it survived.
    QPointer<QWidget> page;
    QStringList saved;
    bool editorGoneWhenSaved = false;
    // Raised when the task ends, with or without a save. Done with an empty list of saved files is
    // how leaving, a failed decode and a deleted page show up.
    bool done = false;
};
} // namespace

class TestImgEditorService : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before every test function and data row, so without a usable folder each
    // one fails here and not in some later file check.
    void init() { QVERIFY(m_dir.isValid()); }

    void savesThePngAtThePath_data()
    {
        QTest::addColumn<int>("turns");
        QTest::addColumn<QString>("name");
        QTest::newRow("upright, .png") << 0 << "a_edit.png";
        // The .jpg names show that the content is PNG whatever the extension says.
        QTest::newRow("upright, .jpg") << 0 << "b_edit.jpg";
        QTest::newRow("one turn, .jpg") << 1 << "c_edit.jpg";
    }
    void savesThePngAtThePath()
    {
        QFETCH(int, turns);
        QFETCH(QString, name);
        const QString picture = writePicture(m_dir.filePath(QStringLiteral("p.png")), true);
        const QString path = m_dir.filePath(name);
        QFile::remove(path);
        Caller caller;
        caller.open(picture, path);
        QVERIFY(caller.decoded());
        const qreal ratio = caller.editor()->devicePixelRatioF();
        // The expected size and the sampled positions below are multiplied by this ratio, so it is
        // first checked against the one the run asked for, or 1 when none was set.
        QCOMPARE(ratio,
            qEnvironmentVariableIsSet("QT_SCALE_FACTOR") ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble() : 1.0);
        caller.drawStroke();
        if (turns == 1)
            QTest::mouseClick(caller.editor()->toolButton(OperateType::rotated), Qt::LeftButton);
        QCOMPARE(caller.editor()->state().quarterTurns(), turns);
        caller.tapDone();
        QVERIFY(caller.answer("confirmButton"));
        QTRY_VERIFY(caller.done);

        QCOMPARE(caller.saved, QStringList { path });
        QVERIFY(caller.editorGoneWhenSaved);
        QVERIFY(!openBarrier(caller.window.get()));
        QImageReader reader(path);
        // Without this the reader goes by the file's suffix first, and the .jpg rows are meant to
        // hold PNG data.
        reader.setDecideFormatFromContent(true);
        QCOMPARE(reader.format(), QByteArray("png"));
        const QImage image = reader.read();
        // The area is 1000 × 500; one turn lays it out 500 × 1000.
        const QSize logical = turns % 2 ? QSize(500, 1000) : QSize(1000, 500);
        // At a ratio of 1.25, for example, the upright file is 1250 × 625 pixels and the turned
        // one 625 × 1250.
        QCOMPARE(image.size(), QSize(qCeil(logical.width() * ratio), qCeil(logical.height() * ratio)));
        // The picture (800 × 400, upper half blue) upright, the stroke in the pen colour.
        const auto at = [&](qreal x, qreal y) { return image.pixel(int(x * ratio), int(y * ratio)); };
        // The picture is not scaled here, only centred, which leaves margins of 100 at the sides
        // and 50 above and below. Its halves therefore meet at y 250, and x 50 lies in the white
        // margin.
        if (turns == 0) {
            QVERIFY(near(at(150, 100), Upper));
            QVERIFY(near(at(150, 400), Lower));
            QVERIFY(near(at(400, 200), Pen));
            QVERIFY(near(at(50, 250), 0xFFFFFFFF));
        } else {
            // Scaled down to 500 × 250, centred: y 375..625; the stroke
            // (picture x 200..400 at y 150) came along: x 125..250 at y 469.
            QVERIFY(near(at(250, 400), Upper));
            QVERIFY(near(at(250, 600), Lower));
            QVERIFY(near(at(250, 100), 0xFFFFFFFF));
            QVERIFY(near(at(200, 469), Pen));
            QVERIFY(near(at(400, 200), 0xFFFFFFFF));
        }
    }

    // What the buyer marks stays on that spot of the picture, on screen and
    // in the saved file, whatever turns, zoom and pan come before or after.
    void marksStayWhereTheyWereMadeOnThePicture_data()
    {
        QTest::addColumn<int>("turnsBefore");
        QTest::addColumn<int>("notches");
        QTest::addColumn<QPoint>("pan");
        QTest::addColumn<int>("turnsAfter");
        // Notches above zero zoom in and below zero zoom out; a null pan means no drag at all. The
        // last row adds up to five quarter turns, so it also goes past a full circle.
        QTest::newRow("made after a turn") << 1 << 0 << QPoint() << 0;
        QTest::newRow("one turn after") << 0 << 0 << QPoint() << 1;
        QTest::newRow("two turns after") << 0 << 0 << QPoint() << 2;
        QTest::newRow("three turns after") << 0 << 0 << QPoint() << 3;
        QTest::newRow("zoomed and panned after") << 0 << 2 << QPoint(-60, -30) << 0;
        QTest::newRow("turned, zoomed, panned, turned twice") << 1 << 2 << QPoint(-40, 30) << 2;
        QTest::newRow("two turns, zoomed out, three turns") << 2 << -1 << QPoint() << 3;
    }
    void marksStayWhereTheyWereMadeOnThePicture()
    {
        QFETCH(int, turnsBefore);
        QFETCH(int, notches);
        QFETCH(QPoint, pan);
        QFETCH(int, turnsAfter);
        const QString picture = m_dir.filePath(QStringLiteral("targets.png"));
        QVERIFY(targetsPicture().save(picture, "png"));
        const QString path = m_dir.filePath(QStringLiteral("marked_edit.png"));
        // All rows write to this one path, so a file left by the previous row must not pass for
        // this row's result.
        QFile::remove(path);
        Caller caller;
        caller.open(picture, path);
        QVERIFY(caller.decoded());
        // The state and the area belong to the editor, which closes on a successful save. Neither
        // may be used once the task is done.
        CustomImageEditorState& state = caller.editor()->state();
        EditorPictureArea* area = caller.editor()->pictureArea();
        for (int i = 0; i < turnsBefore; ++i)
            state.rotateCanvasPlate();

        // A dot on the green target and a caption with its corner on the
        // magenta one, where the buyer sees them.
        QImage shown = area->grab().toImage();
        const QPoint dotAt = boxOf(shown, DotTarget).center();
        const QRect spot = boxOf(shown, CaptionTarget);
        QVERIFY(!spot.isEmpty());
        // The brush is selected for a single dot, made by a press and release on one spot, and
        // then put away again. The pan further down is also a drag and would otherwise draw a
        // line.
        QTest::mouseClick(caller.editor()->toolButton(OperateType::brush), Qt::LeftButton);
        press(area, dotAt);
        release(area, dotAt);
        QTest::mouseClick(caller.editor()->toolButton(OperateType::brush), Qt::LeftButton);
        // The target's own top-left corner, whichever corner it shows as on the turned screen.
        const QPolygonF corners { QRectF(spot) };
        // On a turned screen the target's own top-left corner shows up as another corner.
        // Converting every corner to captured coordinates and keeping the smallest x and y finds
        // it without knowing the direction of the turn; the huge start value loses to the first
        // corner.
        QPointF corner(1e9, 1e9);
        for (const QPointF& seen : corners) {
            const QPointF inArea = area->toCaptured(seen);
            corner = QPointF(qMin(corner.x(), inArea.x()), qMin(corner.y(), inArea.y()));
        }
        state.addText(new FloatTextModel(QStringLiteral("田"),
            FloatTextModel::Style { QColor::fromRgba(CaptionInk), 30, QFont::Bold }, corner.x(), corner.y()));

        const QPoint middle(500, 250);
        // A notch is 120 units of angle delta, the usual step of a mouse wheel, and only its sign
        // changes with the direction. The pointer stays at the middle of the 1000 × 500 area.
        for (int i = 0; i < qAbs(notches); ++i) {
            QWheelEvent wheel(QPointF(middle), QPointF(area->mapToGlobal(middle)), QPoint(),
                QPoint(0, notches > 0 ? 120 : -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(area, &wheel);
        }
        if (!pan.isNull()) {
            // The press lands low on the left, away from the caption, so that it drags the picture
            // and not the words. A pan of (-60, -30) goes through (120, 405) and ends at (90,
            // 390).
            const QPoint from(150, 420);
            press(area, from);
            move(area, from + pan / 2);
            move(area, from + pan);
            release(area, from + pan);
        }
        for (int i = 0; i < turnsAfter; ++i)
            state.rotateCanvasPlate();

        shown = area->grab().toImage();
        // The dot covers only the middle of the target, so the green left around it still gives
        // the target's box, and the centre of that box has to show the pen's colour.
        const QRect onScreen = boxOf(shown, DotTarget);
        QVERIFY(!onScreen.isEmpty());
        QVERIFY2(near(shown.pixel(onScreen.center()), Pen, 30), "the dot left its spot on screen");

        caller.tapDone();
        QVERIFY(caller.answer("confirmButton"));
        QTRY_VERIFY(caller.done);
        // Converting a null image gives a null image, so the check that follows also catches a
        // file that is absent or unreadable.
        const QImage saved = QImage(path).convertToFormat(QImage::Format_RGB32);
        QVERIFY(!saved.isNull());
        const QRect target = boxOf(saved, DotTarget);
        QVERIFY(!target.isEmpty());
        QVERIFY2(near(saved.pixel(target.center()), Pen, 30), "the dot left its spot in the saved picture");
        const QRect place = boxOf(saved, CaptionTarget);
        // The wider tolerance is for the lettering, whose smoothed edges blend the ink with what
        // lies behind it.
        const QRect ink = boxOf(saved, CaptionInk, 60);
        QVERIFY(!place.isEmpty() && !ink.isEmpty());
        // The words begin just inside the caption's box, whose corner is on the target's.
        const QPoint offset = ink.topLeft() - place.topLeft();
        // With an odd number of turns the saved picture is scaled by 0.625, which makes the
        // 40-pixel target 25 wide at a ratio of 1. A limit of 16 leaves room for the box's padding
        // and still tells one corner of the target from another.
        QVERIFY2(offset.x() >= 0 && offset.x() <= 16 && offset.y() >= 0 && offset.y() <= 16,
            qPrintable(QStringLiteral("the caption moved by %1, %2").arg(offset.x()).arg(offset.y())));
    }

    void declinedConfirmationWritesNothing()
    {
        const QString picture = writePicture(m_dir.filePath(QStringLiteral("p.png")), false);
        const QString path = m_dir.filePath(QStringLiteral("declined.png"));
        Caller caller;
        caller.open(picture, path);
        QVERIFY(caller.decoded());
        caller.tapDone();
        QVERIFY(caller.answer("cancelButton"));
        QTRY_VERIFY(!openBarrier(caller.window.get()));
        // The saving state is already on while the question is open. Declining has to switch it
        // off again, since the second attempt below depends on it.
        QTRY_VERIFY(!caller.editor()->state().isSaving());
        QVERIFY(!QFile::exists(path));
        QVERIFY(caller.saved.isEmpty());
        // "完成" works again.
        caller.tapDone();
        QVERIFY(caller.answer("confirmButton"));
        QTRY_VERIFY(caller.done);
        QVERIFY(QFile::exists(path));
    }

    void aDoubleClickOpensOneDialog()
    {
        const QString picture = writePicture(m_dir.filePath(QStringLiteral("p.png")), false);
        Caller caller;
        caller.open(picture, m_dir.filePath(QStringLiteral("double.png")));
        QVERIFY(caller.decoded());
        auto* done = caller.editor()->findChild<QAbstractButton*>(QStringLiteral("doneButton"));
        // These events go straight to the button, even when a barrier already covers it. The
        // overlay therefore cannot swallow the extra clicks, and the editor itself has to ignore
        // them.
        QTest::mouseClick(done, Qt::LeftButton);
        QTest::mouseDClick(done, Qt::LeftButton);
        QTest::mouseClick(done, Qt::LeftButton);
        // Gives a second dialog that was merely queued the chance to appear before the count.
        QCoreApplication::processEvents();
        QCOMPARE(caller.window->findChildren<ConfirmDialog*>().size(), 1);
        QVERIFY(caller.answer("confirmButton"));
        QTRY_VERIFY(caller.done);
        QCOMPARE(caller.saved.size(), 1);
    }

    // The second click of a double click lands where the confirmation now
    // lies: it neither dismisses it nor reaches the editor.
    void aDoubleClickOnDoneLeavesTheConfirmationOpen()
    {
        const QString picture = writePicture(m_dir.filePath(QStringLiteral("p.png")), false);
        Caller caller;
        caller.open(picture, m_dir.filePath(QStringLiteral("double-click.png")));
        QVERIFY(caller.decoded());
        auto* done = caller.editor()->findChild<QAbstractButton*>(QStringLiteral("doneButton"));
        QTest::mouseClick(done, Qt::LeftButton);
        // There is no wait here: the dialog has to be up as soon as the click returns. The guarded
        // pointer turns null if a later press destroys the barrier, which the check after that
        // press allows for.
        QPointer<ModalBarrier> barrier = openBarrier(caller.window.get());
        QVERIFY(barrier);
        // The second click reaches what now lies under the pointer: a
        // press, the double click, and the release.
        const QPoint at
            = barrier->mapFrom(caller.window.get(), done->mapTo(caller.window.get(), done->rect().center()));
        QTest::mousePress(barrier, Qt::LeftButton, {}, at);
        QVERIFY2(barrier && barrier->isVisible(), "the second press closed the confirmation");
        QTest::mouseDClick(barrier, Qt::LeftButton, {}, at);
        QTest::mouseRelease(barrier, Qt::LeftButton, {}, at);
        QCoreApplication::processEvents();
        QCOMPARE(openBarrier(caller.window.get()), barrier.data());
        // Still saving means that the editor is waiting for its answer and the extra clicks did
        // not cancel it.
        QVERIFY(caller.editor()->state().isSaving());
        QVERIFY(caller.answer("confirmButton"));
        QTRY_VERIFY(caller.done);
        QCOMPARE(caller.saved.size(), 1);
    }

    void anExistingFileIsReplaced()
    {
        const QString picture = writePicture(m_dir.filePath(QStringLiteral("p.png")), false);
        const QString path = m_dir.filePath(QStringLiteral("existing_edit.jpg"));
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        // The old content is no picture, so a PNG that can be read from this path afterwards must
        // come from the save.
        old.write(QByteArray(100000, 'x'));
        old.close();
        Caller caller;
        caller.open(picture, path);
        QVERIFY(caller.decoded());
        caller.tapDone();
        QVERIFY(caller.answer("confirmButton"));
        QTRY_VERIFY(caller.done);
        QImageReader reader(path);
        reader.setDecideFormatFromContent(true);
        QCOMPARE(reader.format(), QByteArray("png"));
        QVERIFY(!reader.read().isNull());
    }

    void aMissingFolderKeepsTheEditorOpen()
    {
        const QString picture = writePicture(m_dir.filePath(QStringLiteral("p.png")), false);
        // Neither of the two folders exists, so the write fails after the user has confirmed,
        // which is later than a declined save stops.
        const QString path = m_dir.filePath(QStringLiteral("missing/folder/out.png"));
        Caller caller;
        caller.open(picture, path);
        QVERIFY(caller.decoded());
        caller.drawStroke();
        caller.tapDone();
        QVERIFY(caller.answer("confirmButton"));
        QTRY_VERIFY(toastTexts(caller.window.get()).contains(QStringLiteral("图片保存失败，请重试")));
        QTRY_VERIFY(!caller.editor()->state().isSaving());
        QVERIFY(!openBarrier(caller.window.get()));
        QVERIFY(caller.editor()->isVisible());
        // All six points of the stroke are still there, so the user can try again without drawing
        // anew. The task has not ended either, because the editor is still open.
        QCOMPARE(caller.editor()->state().painterController()->points().size(), 6);
        QVERIFY(!QFile::exists(path));
        QVERIFY(caller.saved.isEmpty());
        QVERIFY(!caller.done);
    }

    // The back arrow writes nothing; with marks it asks first, as leaving
    // the post editor does, and "返回" keeps the editor and its marks.
    void theBackArrowWritesNothingAndAsksFirst_data()
    {
        QTest::addColumn<bool>("marked");
        QTest::addColumn<QString>("answer"); // the question's button, none when not asked
        // An empty answer stands for no question: the test then skips the dialog and expects the
        // editor to close directly.
        QTest::newRow("no marks") << false << "";
        QTest::newRow("a stroke, left") << true << "confirmButton";
        QTest::newRow("a stroke, stayed") << true << "cancelButton";
    }
    void theBackArrowWritesNothingAndAsksFirst()
    {
        QFETCH(bool, marked);
        QFETCH(QString, answer);
        const QString picture = writePicture(m_dir.filePath(QStringLiteral("p.png")), false);
        const QString path = m_dir.filePath(QStringLiteral("back.png"));
        Caller caller;
        caller.open(picture, path);
        QVERIFY(caller.decoded());
        if (marked)
            caller.drawStroke();
        QCOMPARE(caller.editor()->hasUnsavedMarks(), marked);
        QTest::mouseClick(caller.editor()->findChild<QAbstractButton*>(QStringLiteral("backButton")), Qt::LeftButton);
        if (!answer.isEmpty()) {
            QTRY_VERIFY(openBarrier(caller.window.get()));
            auto* dialog = qobject_cast<ConfirmDialog*>(openBarrier(caller.window.get())->dialog());
            QVERIFY(dialog);
            QCOMPARE(dialog->message(), QStringLiteral("尚未保存的内容将丢失，确定离开吗？"));
            // The editor has to be alive while the question is open, since the answer may be to
            // stay.
            QVERIFY(caller.editor());
            QTest::mouseClick(dialog->findChild<QPushButton*>(answer), Qt::LeftButton);
        }
        // Only this row ends with the editor open. The other two, leaving at once and leaving
        // after the question, share the checks below.
        if (answer == "cancelButton") {
            QTRY_VERIFY(!openBarrier(caller.window.get()));
            QVERIFY(caller.editor() && caller.editor()->isVisible());
            QCOMPARE(caller.editor()->state().painterController()->points().size(), 6);
            QVERIFY(!caller.done);
            return;
        }
        QTRY_VERIFY(caller.done);
        QVERIFY(!caller.editor());
        QVERIFY(caller.saved.isEmpty());
        QVERIFY(!QFile::exists(path));
        QVERIFY(caller.page);
    }

    void anUndecodableFileClosesOnlyTheEditor()
    {
        const QString picture = m_dir.filePath(QStringLiteral("broken.jpg"));
        QFile broken(picture);
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("not a picture at all");
        broken.close();
        // Set up before the picture is opened, so that the line logged on failure cannot slip past
        // it.
        MessageCapture console;
        Caller caller;
        caller.open(picture, m_dir.filePath(QStringLiteral("never.png")));
        // Waits for the end of the task and not for the decode, which never succeeds for this
        // file.
        QTRY_VERIFY(caller.done);
        QCOMPARE(console.linesStartingWith(QStringLiteral("Error editing image: ")).size(), 1);
        QVERIFY(!caller.editor());
        QVERIFY(caller.page && caller.page->isVisible());
        QVERIFY(toastTexts(caller.window.get()).contains(QStringLiteral("图片获取失败，请重试")));
        QVERIFY(caller.saved.isEmpty());
    }

    void theEditorGoesWithItsPage()
    {
        const QString picture = writePicture(m_dir.filePath(QStringLiteral("p.png")), false);
        const QString path = m_dir.filePath(QStringLiteral("gone.png"));
        Caller caller;
        caller.open(picture, path);
        QVERIFY(caller.decoded());
        caller.tapDone();
        QTRY_VERIFY(openBarrier(caller.window.get()));
        // The page goes while the task is held up at the confirmation. The window stays, so the
        // task's end can still be reported, and no path or file may come of it.
        delete caller.page.data();
        QTRY_VERIFY(caller.done);
        QVERIFY(!caller.editor());
        QVERIFY(caller.saved.isEmpty());
        QVERIFY(!QFile::exists(path));
    }

    void theEditorIsAWhiteLayerThatNoKeyCloses()
    {
        const QString picture = writePicture(m_dir.filePath(QStringLiteral("p.png")), false);
        Caller caller;
        caller.open(picture, m_dir.filePath(QStringLiteral("k.png")));
        QVERIFY(caller.decoded());
        CustomImageEditor* editor = caller.editor();
        QCOMPARE(editor->geometry(), caller.window->rect());
        // Escape and a click on the layer itself are common ways to dismiss an overlay. Events are
        // processed afterwards so that a close that was only queued would show in the checks.
        QTest::keyClick(editor, Qt::Key_Escape);
        QTest::mouseClick(editor, Qt::LeftButton, Qt::NoModifier, QPoint(900, 540));
        QCoreApplication::processEvents();
        QVERIFY(caller.editor() && caller.editor()->isVisible());
        QVERIFY(!caller.done);
    }

private:
    // Shared by all tests and removed along with this object. The source picture is written anew
    // under the same name, while the output names differ from test to test, so one test's file is
    // not mistaken for another's.
    QTemporaryDir m_dir;
};

KOLVANE_TEST_CLASS(TestImgEditorService)
#include "test_img_editor_service.moc"
