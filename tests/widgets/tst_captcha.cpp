/*
 * Checks the slider puzzle from its random target up to the answer a caller receives.
 * CaptchaWidget compares the slider's position with the target when a change ends and calls one of
 * its two callbacks, once; CaptchaDialog passes that on as a signal, and DialogManager hands it to
 * the awaiting caller as an optional bool. Tests that need a certain outcome fix the target with
 * setOffsetRateForTest before the release, since it is random otherwise.
 */
#include "ScreenColours.h"
#include "SuiteMain.h"
#include "main/MyApp.h"
#include "widgets/DialogManager.h"
#include "widgets/captcha/CaptchaDialog.h"
#include "widgets/captcha/CaptchaWidget.h"
#include "widgets/overlay/ModalBarrier.h"

#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSlider>
#include <QTest>

Q_DECLARE_METATYPE(std::optional<bool>)

class TestCaptcha : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theTargetLiesInItsRange()
    {
        for (int i = 0; i < 500; ++i) {
            // The rate is a share of the 240 px picture width, so 0.2 up to but not including 0.7
            // gives a target from 48 up to 168 px. Many draws are needed because a single one says
            // little about the range.
            const double r = CaptchaWidget::generateRandomNumber();
            QVERIFY(r >= 0.2 && r < 0.7);
        }
        CaptchaWidget widget({}, {});
        QVERIFY(widget.offsetValue() >= 48 && widget.offsetValue() < 168);
    }

    void judgedByTheLeftEdgeOnRelease_data()
    {
        QTest::addColumn<double>("target");
        QTest::addColumn<double>("slider");
        QTest::addColumn<bool>("solved");
        // Slider values are exact binary fractions so the distances are exact.
        QTest::newRow("on target") << 120.0 << 0.5 << true;
        QTest::newRow("4.9 px short") << 124.9 << 0.5 << true;
        QTest::newRow("4.9 px beyond") << 115.1 << 0.5 << true;
        QTest::newRow("exactly 5 px short") << 125.0 << 0.5 << false;
        QTest::newRow("exactly 5 px beyond") << 115.0 << 0.5 << false;
        QTest::newRow("far left") << 48.0 << 0.0 << false;
        QTest::newRow("target past 160") << 167.0 << 0.6875 << true; // 165 px
    }
    void judgedByTheLeftEdgeOnRelease()
    {
        QFETCH(double, target);
        QFETCH(double, slider);
        QFETCH(bool, solved);
        int successes = 0, failures = 0;
        CaptchaWidget widget([&] { ++successes; }, [&] { ++failures; });
        widget.setOffsetRateForTest(target / 240.0);
        widget.setSliderValue(slider);
        widget.grab(); // painting with the piece partly outside the picture must hold
        // Setting the value alone must not give an answer; only the release judges it.
        QCOMPARE(successes + failures, 0);
        widget.release();
        QCOMPARE(successes, solved ? 1 : 0);
        QCOMPARE(failures, solved ? 0 : 1);
        QVERIFY(widget.isDone());
    }

    void onlyTheFirstReleaseCounts()
    {
        int successes = 0, failures = 0;
        CaptchaWidget widget([&] { ++successes; }, [&] { ++failures; });
        widget.setOffsetRateForTest(0.5);
        widget.setSliderValue(0.0);
        widget.release();
        // The piece now sits exactly on the target, so a second judgement would count as a
        // success. The first release, 120 px off, has already settled the matter.
        widget.setSliderValue(0.5);
        widget.release();
        QCOMPARE(failures, 1);
        QCOMPARE(successes, 0);
    }

    void aDragIsJudgedWhenLetGo()
    {
        int answers = 0;
        CaptchaWidget widget([&] { ++answers; }, [&] { ++answers; });
        // Holding the slider down makes the value changes part of one drag, and letting go emits
        // sliderReleased. The target is random here, so both callbacks raise the same counter:
        // what matters is one answer, given after the last value.
        widget.slider()->setSliderDown(true);
        widget.slider()->setValue(CaptchaWidget::SliderSteps / 2);
        widget.slider()->setValue(CaptchaWidget::SliderSteps / 4);
        QCOMPARE(widget.sliderValue(), 0.25);
        QCOMPARE(answers, 0);
        QVERIFY(!widget.isDone());
        widget.slider()->setSliderDown(false);
        QCOMPARE(answers, 1);
        QVERIFY(widget.isDone());
    }

    // The end of any change decides, not only a mouse release.
    void aClickOnTheTrackOrAKeyIsJudged_data()
    {
        QTest::addColumn<int>("how");
        QTest::newRow("arrow key") << 0;
        QTest::newRow("page key") << 1;
        QTest::newRow("click on the track") << 2;
    }
    void aClickOnTheTrackOrAKeyIsJudged()
    {
        QFETCH(int, how);
        int successes = 0, failures = 0;
        CaptchaWidget widget([&] { ++successes; }, [&] { ++failures; });
        widget.setOffsetRateForTest(0.5);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QSlider* slider = widget.slider();
        if (how == 0)
            QTest::keyClick(slider, Qt::Key_Right);
        else if (how == 1)
            QTest::keyClick(slider, Qt::Key_PageUp);
        else
            QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(slider->width() - 5, slider->height() / 2));
        // The value must have moved, or the single answer could come from an input that changed
        // nothing. Whether it solves the puzzle is left open, as the three inputs move the slider
        // by different amounts.
        QVERIFY(slider->value() > 0);
        QVERIFY(widget.isDone());
        QCOMPARE(successes + failures, 1);
    }

    void theDialogManagerAnswersSolvedFailedOrNothing_data()
    {
        QTest::addColumn<double>("slider");
        QTest::addColumn<bool>("clickBeside");
        QTest::addColumn<std::optional<bool>>("answer");
        QTest::newRow("solved") << 0.5 << false << std::optional<bool>(true);
        QTest::newRow("failed") << 0.0 << false << std::optional<bool>(false);
        QTest::newRow("closed by a click beside") << 0.0 << true << std::optional<bool>();
    }
    void theDialogManagerAnswersSolvedFailedOrNothing()
    {
        QFETCH(double, slider);
        QFETCH(bool, clickBeside);
        QFETCH(std::optional<bool>, answer);
        QWidget window;
        window.resize(400, 500);
        auto* page = new QWidget(&window);
        window.show();
        // An empty result is itself a valid answer, for a dialog closed without trying. It looks
        // the same as no answer yet, so a separate flag records that the coroutine has finished.
        bool done = false;
        std::optional<bool> result;
        QCoro::connect(DialogManager::showCaptchaDialog(page), this, [&](std::optional<bool> value) {
            result = value;
            done = true;
        });
        // The barrier is looked up in the window, not in the page that was passed in, and it must
        // already exist when the call returns, before the event loop runs.
        ModalBarrier* barrier = window.findChild<ModalBarrier*>();
        QVERIFY(barrier);
        auto* dialog = qobject_cast<CaptchaDialog*>(barrier->dialog());
        QVERIFY(dialog);
        if (clickBeside) {
            // The point (3, 3) is in the barrier's corner, outside the dialog, so the click closes
            // it without a judgement.
            QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(3, 3));
        } else {
            dialog->puzzle()->setOffsetRateForTest(0.5);
            dialog->puzzle()->setSliderValue(slider);
            dialog->puzzle()->release();
        }
        QTRY_VERIFY(done);
        QCOMPARE(result, answer);
    }

    void theDialogStandsOnItsOwnGround()
    {
        // Over the sign-in page's light fields on the dark root, as a user meets it.
        MyApp root;
        root.resize(400, 500);
        for (int y = 100; y < 400; y += 60)
            (new QLineEdit(&root))->setGeometry(30, y, 340, 44);
        root.show();
        QVERIFY(QTest::qWaitForWindowExposed(&root));
        DialogManager::showCaptchaDialog(&root);
        auto* dialog = qobject_cast<CaptchaDialog*>(root.findChild<ModalBarrier*>()->dialog());
        QVERIFY(dialog);
        QLabel* title = dialog->findChild<QLabel*>();
        QCOMPARE(title->text(), QStringLiteral("请完成验证"));

        const QImage shot = ScreenColours::shot(&root);
        // Inside the rounded corners, beside the title and the puzzle.
        QRegion ground(ScreenColours::areaOf(&root, dialog).adjusted(10, 10, -10, -10));
        // The title and the puzzle have colours of their own, so they are taken out before
        // measuring. What remains must be nearly all ground colour; if the dialog painted no
        // background, the light fields behind it would push the share down.
        ground -= ScreenColours::areaOf(&root, title);
        ground -= ScreenColours::areaOf(&root, dialog->puzzle());
        QVERIFY2(ScreenColours::groundShare(shot, ground) > 0.95,
            qPrintable(QString::number(ScreenColours::groundShare(shot, ground))));
        const double contrast = ScreenColours::textContrast(shot, ScreenColours::areaOf(&root, title));
        QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));
    }

    void theDialogAnswersThroughItsSignal()
    {
        CaptchaDialog dialog;
        QSignalSpy answered(&dialog, &CaptchaDialog::answered);
        dialog.puzzle()->setOffsetRateForTest(0.5);
        dialog.puzzle()->setSliderValue(0.5);
        // Emitting the slider's own signal goes the whole way from slider to puzzle to dialog,
        // where calling release() would skip the first link. Slider and target are both at 0.5, so
        // the distance is zero and the answer true.
        Q_EMIT dialog.puzzle()->slider()->sliderReleased();
        QCOMPARE(answered.size(), 1);
        QCOMPARE(answered.first().first().toBool(), true);
    }
};

KOLVANE_TEST_CLASS(TestCaptcha)
#include "tst_captcha.moc"
