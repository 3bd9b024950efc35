/*
 * Takes pictures of the image editor as a real X server draws it, with one executable playing two
 * roles. On a platform other than xcb, the first class starts a virtual X server and launches the
 * same program again, naming the second class as its argument. That child, running on xcb, drives
 * an editor through drawing, captioning and saving, and writes the images. The parent hands over
 * the output folder in an environment variable and judges the child by its exit status and by
 * whether two of the images load.
 */
#include "EditorFixture.h"
#include "SuiteMain.h"
#include "XServer.h"
#include "widgets/dialogManager/ConfirmDialog.h"
#include "widgets/imageEditor/CaptionSizeSlider.h"
#include "widgets/imageEditor/CircleColorWidget.h"
#include "widgets/imageEditor/FloatTextModel.h"
#include "widgets/imageEditor/TextEditorPage.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QPushButton>
#include <QTest>

using namespace editortest;

// Pictures for review: the editor with strokes after a turn, as a real X
// server draws it, and the file its save writes. The parent (offscreen) runs
// this same executable under a private Xvfb.
class TestEditorScreenshots : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void underXvfb()
    {
        // The counterpart of the check in the child class: going on under xcb would start yet
        // another server and another copy of the program.
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            QSKIP("the child run does the drawing");
        XServer x;
        QVERIFY2(x.start(), "Xvfb could not start");
        QProcess child;
        QProcessEnvironment env = x.environment();
        env.insert(QStringLiteral("KOLVANE_SCREENSHOT_DIR"), outputDir());
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("TestEditorScreenshotsChild") });
        // QProcess waits 30 seconds by default; the child opens an editor and sits through several
        // fixed pauses, so it gets two minutes.
        QVERIFY(child.waitForFinished(120000));
        // The child's failed checks end up in its own pipes, so both streams are put into the
        // parent's failure message.
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
            qPrintable(QString::fromUtf8(child.readAllStandardOutput() + child.readAllStandardError())));
        for (const char* name : { "editor-strokes-turned.png", "editor-saved.png" }) {
            const QImage image(QDir(outputDir()).filePath(QLatin1String(name)));
            QVERIFY2(!image.isNull(), name);
        }
    }

private:
    static QString outputDir()
    {
        const QString base = qEnvironmentVariable("KOLVANE_TEST_DIR", QDir::tempPath());
        const QString dir = QDir(base).filePath(QStringLiteral("screenshots"));
        QDir().mkpath(dir);
        return dir;
    }
};

// One editor goes through every step in a single test. Each step builds on what the one before
// left behind, so their order matters.
class TestEditorScreenshotsChild : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void strokesAfterATurn()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("drawn only under a real X server");
        const QString out = qEnvironmentVariable("KOLVANE_SCREENSHOT_DIR");
        QVERIFY(!out.isEmpty());
        const QString saved = QDir(out).filePath(QStringLiteral("editor-saved.png"));
        EditorWindow fixture(true, saved);
        QVERIFY(fixture.decoded());
        fixture.tap(OperateType::rotated);
        fixture.tap(OperateType::brush);
        stroke(fixture.area(), line(QPoint(300, 150), QPoint(700, 350), 12));
        QTest::mouseClick(fixture.editor->swatches().at(3), Qt::LeftButton);
        // The two strokes cross at (500, 250), halfway along both, with a swatch picked between
        // them.
        stroke(fixture.area(), line(QPoint(300, 350), QPoint(700, 150), 12));
        QTest::qWait(400);
        QVERIFY(fixture.window->grab().save(QDir(out).filePath(QStringLiteral("editor-strokes-turned.png"))));
        // The caption page over the blurred editor, then the caption dragged
        // over the delete card.
        fixture.tap(OperateType::text);
        TextEditorPage* page = fixture.editor->findChild<TextEditorPage*>();
        QVERIFY(page);
        QTest::mouseClick(page->findChild<QAbstractButton*>(QStringLiteral("boldButton")), Qt::LeftButton);
        page->slider()->setValue(30);
        QTest::mouseClick(page->swatches().at(2), Qt::LeftButton);
        page->field()->setPlainText(QStringLiteral("这里的天空再亮一点"));
        QTest::qWait(500);
        QVERIFY(fixture.window->grab().save(QDir(out).filePath(QStringLiteral("caption-page.png"))));
        QTest::mouseClick(page->findChild<QAbstractButton*>(QStringLiteral("captionDoneButton")), Qt::LeftButton);
        QTRY_VERIFY(!fixture.editor->findChild<TextEditorPage*>());
        QTest::qWait(400);
        // value(0) gives null for an empty list, so a caption that was never added fails the next
        // check instead of crashing.
        FloatTextModel* caption = fixture.editor->state().textModels().value(0);
        QVERIFY(caption);
        // The caption's box is in captured coordinates, while mouse events need the area's own,
        // which differ once the picture is turned.
        const QPoint grabAt = fixture.area()->fromCaptured(caption->box().center()).toPoint();
        press(fixture.area(), grabAt);
        move(fixture.area(), grabAt + QPoint(10, 10));
        move(fixture.area(), QPoint(470, 470));
        QTest::qWait(500);
        QVERIFY(fixture.window->grab().save(QDir(out).filePath(QStringLiteral("caption-over-delete-card.png"))));
        // The button is still down from the press above. Moving off the card before letting go is
        // what keeps the caption, as the count of one confirms.
        move(fixture.area(), QPoint(500, 250));
        release(fixture.area(), QPoint(500, 250));
        QTest::qWait(400);
        QCOMPARE(fixture.editor->state().textModels().size(), 1);
        // The save itself, as "完成" and "确认" run it.
        QTest::mouseClick(fixture.editor->findChild<QAbstractButton*>(QStringLiteral("doneButton")), Qt::LeftButton);
        QTRY_VERIFY(fixture.window->findChild<ConfirmDialog*>());
        QTest::mouseClick(
            fixture.window->findChild<ConfirmDialog*>()->findChild<QPushButton*>(QStringLiteral("confirmButton")),
            Qt::LeftButton);
        QTRY_COMPARE(fixture.saved, QStringList { saved });
    }
};

KOLVANE_TEST_CLASS(TestEditorScreenshots)
KOLVANE_TEST_CLASS(TestEditorScreenshotsChild)
#include "test_editor_screenshots.moc"
