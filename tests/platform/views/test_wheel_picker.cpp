/*
 * Turns the hour and minute wheels of a `WheelPicker` with wheel events, keys and a drag, then
 * checks the time put together from them. The wheels are independent and go round: running past an
 * end of one carries nothing into the other. The time leaves the picker by its `confirmed` signal.
 */
#include "SuiteMain.h"
#include "platform/views/WheelColumn.h"
#include "platform/views/WheelPicker.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

using namespace kolvane::views;

namespace {
// Positive notches turn towards later values. All notches travel in one event, so `turn(w, 2)`
// sends a delta of -240 and must move two rows.
void turn(QWidget* w, int notches)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent event(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &event);
}
} // namespace

class TestWheelPicker : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void wheelsKeysAndDragsTurnTheValues()
    {
        WheelPicker picker(QTime(9, 30));
        picker.show();
        QCOMPARE(picker.time(), QTime(9, 30));
        turn(picker.hourWheel(), 2);
        QCOMPARE(picker.time(), QTime(11, 30));
        picker.minuteWheel()->setFocus();
        QTest::keyClick(picker.minuteWheel(), Qt::Key_Down);
        QTest::keyClick(picker.minuteWheel(), Qt::Key_Up);
        QTest::keyClick(picker.minuteWheel(), Qt::Key_Up);
        // One step down and two up: 30 + 1 - 2 = 29.
        QCOMPARE(picker.time(), QTime(11, 29));
        // Dragging up by two rows turns two values on.
        QWidget* hours = picker.hourWheel();
        const QPoint middle(hours->width() / 2, hours->height() / 2);
        QTest::mousePress(hours, Qt::LeftButton, {}, middle);
        QMouseEvent move(QEvent::MouseMove, middle - QPoint(0, 2 * WheelColumn::RowHeight),
            hours->mapToGlobal(middle - QPoint(0, 2 * WheelColumn::RowHeight)), Qt::NoButton, Qt::LeftButton,
            Qt::NoModifier);
        QCoreApplication::sendEvent(hours, &move);
        // Released where the move ended, so the release adds no distance: two rows on from 11 is
        // 13.
        QTest::mouseRelease(hours, Qt::LeftButton, {}, middle - QPoint(0, 2 * WheelColumn::RowHeight));
        QCOMPARE(picker.time(), QTime(13, 29));
    }

    void theWheelsGoRound()
    {
        WheelPicker picker(QTime(23, 59));
        turn(picker.hourWheel(), 1);
        turn(picker.minuteWheel(), 1);
        // 23 + 1 and 59 + 1 both wrap to 0. The hour would read 1 if the minutes carried over.
        QCOMPARE(picker.time(), QTime(0, 0));
        // Backwards from 0 gives 59, and the hour stays 0 instead of falling to 23.
        turn(picker.minuteWheel(), -1);
        QCOMPARE(picker.time(), QTime(0, 59));
    }

    void confirmGivesTheTimeAndCancelNothing()
    {
        WheelPicker picker(QTime(8, 0));
        QSignalSpy confirmed(&picker, &WheelPicker::confirmed);
        QSignalSpy cancelled(&picker, &WheelPicker::cancelled);
        turn(picker.minuteWheel(), 15);
        QTest::mouseClick(picker.cancelButton(), Qt::LeftButton);
        QCOMPARE(cancelled.size(), 1);
        QCOMPARE(confirmed.size(), 0);
        // Cancelling changes no value and leaves the picker usable: confirming afterwards still
        // gives 8:00 plus the 15 minutes turned.
        QTest::mouseClick(picker.confirmButton(), Qt::LeftButton);
        QCOMPARE(confirmed.size(), 1);
        QCOMPARE(confirmed.first().first().toTime(), QTime(8, 15));
    }
};

KOLVANE_TEST_CLASS(TestWheelPicker)
#include "test_wheel_picker.moc"
