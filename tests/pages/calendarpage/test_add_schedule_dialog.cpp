/*
 * Drives AddScheduleDialog through its widgets against the calendar double and checks what it
 * sends, shows and keeps. A typical test opens a dialog, waits for its loads, edits through the
 * fields or the apply methods, clicks saveButton, then reads the recorded requests, the toasts and
 * the stored schedules. init() resets the shared fixture and m_saved before each test, and
 * cleanup() puts the zone back after it. The clock has to be set before a new schedule is opened,
 * because its start and end are taken from it.
 */
#include "CalendarPageFixture.h"
#include "SuiteMain.h"
#include "main/ChineseTexts.h"
#include "models/common/ResponseEnvelope.h"
#include "pages/calendar/AddScheduleDialog.h"
#include "services/calendar/CalendarServe.h"
#include "services/core/Clock.h"
#include "widgets/DialogManager.h"
#include "widgets/autoUnfocusTextField/AutoUnfocusTextField.h"

#include <QCalendarWidget>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimeEdit>
#include <QToolButton>

#include <ctime>

using Json = nlohmann::ordered_json;

namespace {
// Changes the zone of the whole process. tzset() makes the C library read TZ again, and
// Qt::LocalTime conversions follow it, so a dialog has to be opened after this call to work in the
// new zone throughout.
void useZone(const QByteArray& zone)
{
    qputenv("TZ", zone);
    tzset();
}

// A successful reply carries the token that reset() stored, so answering with it leaves the
// session as it was.
Json hoursReply(const Json& days)
{
    return PlatformDouble::envelope(0, days, QStringLiteral("success"), QStringLiteral("tok-session"));
}

// The hours travel as full timestamps. All entries sit on 2024-01-01 and only day_of_week tells
// the days apart, so the date must match the one the save test expects for begin_time.
Json hoursEntry(int day, int beginHour, int endHour, bool inBusiness)
{
    Json e = Json::object();
    e["begin_time"] = CalendarPageFixture::seconds(QDate(2024, 1, 1), QTime(beginHour, 0));
    e["day_of_week"] = day;
    e["end_time"] = CalendarPageFixture::seconds(QDate(2024, 1, 1), QTime(endHour, 0));
    e["is_in_business"] = inBusiness;
    return e;
}
} // namespace

class TestAddScheduleDialog : public QObject {
    Q_OBJECT
    CalendarPageFixture& m_f = CalendarPageFixture::instance();
    // Counts calls of the dialog's saved callback. It goes up for a saved schedule and stays put
    // when only the hours are saved.
    int m_saved = 0;

    // An id of 0 opens a new schedule, another id loads that one from the calendar. Nothing here
    // deletes the dialog: it is given the fixture's window, which the next reset() or finish()
    // destroys.
    AddScheduleDialog* open(qint64 id)
    {
        auto* dialog = new AddScheduleDialog(
            id, [this] { ++m_saved; }, &m_f.window());
        dialog->show();
        return dialog;
    }

    static QPushButton* button(AddScheduleDialog* d, const char* name)
    {
        return d->findChild<QPushButton*>(QString::fromLatin1(name));
    }

    // Reads the platform's records anew on each call, so QTRY_COMPARE can poll it. A request
    // counts even when its answer was lost, which the tests with lost replies rely on.
    QList<RecordedRequest> saves() { return m_f.platform().acceptedTo(CalendarServe::SaveCalendarPath); }
    QList<RecordedRequest> hoursSaves() { return m_f.platform().acceptedTo(CalendarServe::SaveRecurrencePath); }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.start(&error), qPrintable(error));
    }
    void init()
    {
        m_f.reset();
        m_saved = 0;
    }
    // Runs after failed tests too, so a test that switched to Berlin cannot shift the expected
    // seconds of the next one.
    void cleanup() { useZone("Asia/Shanghai"); }
    void cleanupTestCase() { m_f.finish(); }

    void aNewScheduleSavedUntouchedSendsTheOpeningSecondTwice()
    {
        // The milliseconds are there to be dropped: 10:20:33.456 has to go out as the whole second
        // 10:20:33, for the start and the end alike.
        const QDateTime opened(QDate(2024, 6, 12), QTime(10, 20, 33, 456), Qt::LocalTime);
        Clock::setForTest([opened] { return opened; });
        AddScheduleDialog* d = open(0);
        // Connected before the event loop gets to deliver the hours reply; a spy made later could
        // miss the signal and wait out its ten seconds.
        QSignalSpy hours(d, &AddScheduleDialog::hoursLoadFinished);
        QVERIFY(hours.wait(10000));
        auto* field = d->findChild<AutoUnfocusTextField*>(QStringLiteral("titleField"));
        field->lineEdit()->insert(QStringLiteral("器材保养"));
        QTest::mouseClick(button(d, "saveButton"), Qt::LeftButton);
        QTRY_COMPARE(saves().size(), 1);
        const Json body = Json::parse(saves().first().body.toStdString());
        QCOMPARE(body["begin_time"].get<qint64>(), opened.toSecsSinceEpoch());
        QCOMPARE(body["end_time"].get<qint64>(), opened.toSecsSinceEpoch());
        QCOMPARE(body["title"].get<std::string>(), std::string("器材保养"));
        // Without an id the save creates a schedule; the editing test checks the opposite case.
        QVERIFY(!body.contains("id"));
        QTRY_COMPARE(m_saved, 1);
        // The calendar's own notice (the saved callback) is the one a schedule gets.
        QTest::qWait(50);
        // An absent toast cannot be polled for, as the check would pass at once. The wait above
        // gives a late one time to appear.
        QVERIFY(!m_f.toastTexts().contains(QStringLiteral("保存成功")));
        QCOMPARE(m_f.calendar().schedules().size(), 1);
    }

    void inputChecksSendNothing_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("endHour");
        QTest::addColumn<QString>("toast");
        // Each row breaks one rule only. With the clock at 10:00, the first has a valid end at
        // 12:00 but no title, and the second has a title but ends at 09:00.
        QTest::newRow("no title") << QString() << 12 << QStringLiteral("请输入日程名称");
        QTest::newRow("end before start") << QStringLiteral("拍摄") << 9 << QStringLiteral("开始时间不能晚于结束时间");
    }
    void inputChecksSendNothing()
    {
        QFETCH(QString, title);
        QFETCH(int, endHour);
        QFETCH(QString, toast);
        Clock::setForTest([] { return QDateTime(QDate(2024, 6, 12), QTime(10, 0), Qt::LocalTime); });
        AddScheduleDialog* d = open(0);
        d->findChild<AutoUnfocusTextField*>(QStringLiteral("titleField"))->setText(title);
        d->applyTime(false, QTime(endHour, 0));
        QTest::mouseClick(button(d, "saveButton"), Qt::LeftButton);
        QTRY_VERIFY(m_f.toastTexts().contains(toast));
        // Checked after the toast has shown, when the click has surely been handled; before that
        // an empty list would prove nothing.
        QVERIFY(saves().isEmpty());
    }

    void aNewStartDateMovesTheEndToThatDay()
    {
        Clock::setForTest([] { return QDateTime(QDate(2024, 6, 12), QTime(10, 20, 33), Qt::LocalTime); });
        AddScheduleDialog* d = open(0);
        d->applyDate(false, QDate(2024, 6, 14));
        d->applyTime(false, QTime(9, 30));
        QCOMPARE(d->start(), QDateTime(QDate(2024, 6, 12), QTime(10, 20, 33), Qt::LocalTime));
        QCOMPARE(d->end(), QDateTime(QDate(2024, 6, 14), QTime(9, 30), Qt::LocalTime));
        // Moving the start date takes the end along but keeps its clock time, so 14 June 09:30
        // becomes 10 June 09:30. The start loses its seconds on the way, 10:20:33 turning into
        // 10:20.
        d->applyDate(true, QDate(2024, 6, 10));
        QCOMPARE(d->start(), QDateTime(QDate(2024, 6, 10), QTime(10, 20), Qt::LocalTime));
        QCOMPARE(d->end(), QDateTime(QDate(2024, 6, 10), QTime(9, 30), Qt::LocalTime));
        QCOMPARE(button(d, "endDateRow")->text(), QStringLiteral("结束日期: 2024-06-10"));
        // The dialog now runs from 10:20 to 09:30 on one day. A title is filled in so that the
        // order of the times is the only thing left to stop the save.
        d->findChild<AutoUnfocusTextField*>(QStringLiteral("titleField"))->setText(QStringLiteral("拍摄"));
        QTest::mouseClick(button(d, "saveButton"), Qt::LeftButton);
        QTRY_VERIFY(m_f.toastTexts().contains(QStringLiteral("开始时间不能晚于结束时间")));
        QVERIFY(saves().isEmpty());
    }

    // Qt's own pickers speak Chinese, and times read in 24 hours as the
    // rows and the calendar show them.
    void thePickersReadInChineseAndIn24Hours()
    {
        // As at start-up: the host's window is there before the library is entered.
        QWidget window;
        window.resize(1000, 600);
        window.show();
        ChineseTexts::install();
        Clock::setForTest([] { return QDateTime(QDate(2026, 12, 17), QTime(15, 10), Qt::LocalTime); });
        auto* d = new AddScheduleDialog(
            0, [] {}, &window);
        d->show();
        QTest::mouseClick(button(d, "startTimeRow"), Qt::LeftButton);
        QTimeEdit* time = nullptr;
        // The search is repeated inside the macro until the picker exists, and the pointer found
        // last is kept for the checks below.
        QTRY_VERIFY((time = window.findChild<QTimeEdit*>(QStringLiteral("timePicker"))));
        QCOMPARE(time->text(), QStringLiteral("15:10"));
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("pickerClose")), Qt::LeftButton);
        // The time picker must be gone before the date picker opens: both have a button named
        // pickerClose, and the later lookup could otherwise find the old one.
        QTRY_VERIFY(!window.findChild<QTimeEdit*>(QStringLiteral("timePicker")));

        QTest::mouseClick(button(d, "startDateRow"), Qt::LeftButton);
        QCalendarWidget* date = nullptr;
        QTRY_VERIFY((date = window.findChild<QCalendarWidget*>(QStringLiteral("datePicker"))));
        // This is the object name QCalendarWidget gives its own month button, so the lookup
        // depends on Qt's internals and not on the dialog.
        auto* month = date->findChild<QToolButton*>(QStringLiteral("qt_calendar_monthbutton"));
        QVERIFY(month);
        QCOMPARE(month->text(), QStringLiteral("十二月"));
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("pickerClose")), Qt::LeftButton);
    }

    void aTimeInADaylightSavingGapBecomesTheTimeAfterIt()
    {
        useZone("Europe/Berlin");
        Clock::setForTest([] { return QDateTime(QDate(2024, 3, 30), QTime(2, 30), Qt::LocalTime); });
        AddScheduleDialog* d = open(0);
        // Berlin's clocks jump from 02:00 to 03:00 on 31 March 2024, so the 02:30 carried over
        // from the day before does not exist there. The start has to become 03:30, and the end,
        // which moves to the same day, must not fall before it.
        d->applyDate(true, QDate(2024, 3, 31));
        QVERIFY(d->start().isValid());
        QCOMPARE(d->start().time(), QTime(3, 30));
        QCOMPARE(d->start().date(), QDate(2024, 3, 31));
        QCOMPARE(button(d, "startTimeRow")->text(), QStringLiteral("开始时间: 03:30"));
        QVERIFY(d->end().isValid());
        QVERIFY(d->start() <= d->end());
    }

    void editingLoadsTheScheduleAndSavesItWithItsId()
    {
        // The last argument is the location. The test never touches it in the dialog, yet the save
        // has to send the 6 back, so an edit does not lose it.
        const qint64 id = m_f.calendar().addSchedule(CalendarPageFixture::seconds(QDate(2024, 6, 12), QTime(9, 0)),
            CalendarPageFixture::seconds(QDate(2024, 6, 12), QTime(10, 0)), QStringLiteral("保养"), 6);
        AddScheduleDialog* d = open(id);
        QSignalSpy loaded(d, &AddScheduleDialog::scheduleLoadFinished);
        // Saving stays locked until the schedule has arrived; otherwise a click could overwrite
        // the stored one with an unfilled form.
        QVERIFY(!button(d, "saveButton")->isEnabled());
        QVERIFY(loaded.wait(10000));
        QCOMPARE(loaded.first().first().toBool(), true);
        QVERIFY(button(d, "saveButton")->isEnabled());
        QCOMPARE(d->findChild<AutoUnfocusTextField*>(QStringLiteral("titleField"))->text(), QStringLiteral("保养"));
        QCOMPARE(button(d, "startTimeRow")->text(), QStringLiteral("开始时间: 09:00"));
        QTest::mouseClick(button(d, "saveButton"), Qt::LeftButton);
        QTRY_COMPARE(saves().size(), 1);
        const Json body = Json::parse(saves().first().body.toStdString());
        QCOMPARE(body["location_id"].get<qint64>(), 6);
        QCOMPARE(body["id"].get<qint64>(), id);
        QTRY_COMPARE(m_saved, 1);
    }

    // A save whose answer is lost is settled by what the calendar holds: a
    // schedule there is saved, and a retry never makes a second one.
    void aSaveWhoseAnswerIsLostIsSettledByReading_data()
    {
        // carriedOut says whether the calendar stores the schedule although the answer to the save
        // is lost. readLost says whether the answer to the calendar read that should settle the
        // matter is lost too, so it only has meaning together with carriedOut.
        QTest::addColumn<bool>("edit");
        QTest::addColumn<bool>("carriedOut");
        QTest::addColumn<bool>("readLost");
        QTest::newRow("create saved") << false << true << false;
        QTest::newRow("create saved, calendar unread") << false << true << true;
        QTest::newRow("create not saved") << false << false << false;
        QTest::newRow("edit saved") << true << true << false;
        QTest::newRow("edit saved, calendar unread") << true << true << true;
    }
    void aSaveWhoseAnswerIsLostIsSettledByReading()
    {
        QFETCH(bool, edit);
        QFETCH(bool, carriedOut);
        QFETCH(bool, readLost);
        const QDate day(2024, 6, 12);
        const qint64 id = edit ? m_f.calendar().addSchedule(CalendarPageFixture::seconds(day, QTime(9, 0)),
                              CalendarPageFixture::seconds(day, QTime(10, 0)), QStringLiteral("保养"))
                               : 0;
        Clock::setForTest([day] { return QDateTime(day, QTime(8, 0, 12), Qt::LocalTime); });
        AddScheduleDialog* d = open(id);
        // Both loads finish first, so the faults set up below meet the save and the read after it,
        // not the opening of the dialog.
        QTRY_VERIFY(d->scheduleReady() && d->hoursReady());
        d->findChild<AutoUnfocusTextField*>(QStringLiteral("titleField"))->setText(QStringLiteral("外拍"));
        d->applyTime(true, QTime(14, 0));
        d->applyTime(false, QTime(16, 30));
        // loseRepliesTo() lets the calendar do its work and drops only the answer. The other
        // branch replaces the handler itself, so nothing is stored.
        if (carriedOut) {
            QStringList lost { CalendarServe::SaveCalendarPath };
            if (readLost)
                lost << CalendarServe::UserCalendarPath;
            m_f.platform().server().loseRepliesTo(lost);
        } else {
            // Taken, not carried out, and the connection ends without an answer.
            m_f.platform().on("POST", CalendarServe::SaveCalendarPath, [](const RecordedRequest&) {
                SandboxResponse r;
                r.lost = true;
                return r;
            });
        }
        QTest::mouseClick(button(d, "saveButton"), Qt::LeftButton);
        // Only here can the dialog settle the save alone, as the read shows the schedule. In the
        // other cases it reports the missing answer, keeps the work as unsaved and leaves the
        // button enabled for a retry.
        if (carriedOut && !readLost) {
            QTRY_COMPARE(m_saved, 1);
        } else {
            QTRY_VERIFY(m_f.toastTexts().contains(ResponseEnvelope::NoReplyMessage));
            QTRY_VERIFY(button(d, "saveButton")->isEnabled());
            QCOMPARE(m_saved, 0);
            QVERIFY(d->hasUnsavedWork());
            // Both faults are undone before the retry: the empty list lets replies through again,
            // and install() puts the calendar's own handler back in place of the one set with
            // on().
            m_f.platform().server().loseRepliesTo({});
            m_f.calendar().install(m_f.platform());
            QTest::mouseClick(button(d, "saveButton"), Qt::LeftButton);
            QTRY_COMPARE(m_saved, 1);
        }
        QVERIFY(!d->hasUnsavedWork());
        QCOMPARE(m_f.calendar().schedules().size(), 1);
        const CalendarEndpoints::Schedule stored = m_f.calendar().schedules().first();
        QCOMPARE(stored.title, QStringLiteral("外拍"));
        QCOMPARE(stored.beginTime, CalendarPageFixture::seconds(day, QTime(14, 0)));
        QCOMPARE(stored.endTime, CalendarPageFixture::seconds(day, QTime(16, 30)));
        // A schedule that was stored is not sent again, even when the user retries after a lost
        // read, so one request remains. If nothing was stored, the lost attempt and the retry make
        // two.
        QCOMPARE(saves().size(), carriedOut ? 1 : 2);
        if (carriedOut && !readLost)
            QVERIFY(!m_f.toastTexts().contains(ResponseEnvelope::NoReplyMessage));
    }

    void aFailedLoadSendsNoSave()
    {
        // reset() gave the test a fresh calendar with no schedules, so this id cannot be found.
        AddScheduleDialog* d = open(4242);
        QSignalSpy loaded(d, &AddScheduleDialog::scheduleLoadFinished);
        QVERIFY(loaded.wait(10000));
        QCOMPARE(loaded.first().first().toBool(), false);
        QTRY_VERIFY(m_f.toastTexts().contains(QStringLiteral("日程不存在")));
        QVERIFY(!button(d, "saveButton")->isEnabled());
        QTest::mouseClick(button(d, "saveButton"), Qt::LeftButton);
        QVERIFY(!d->findChild<AutoUnfocusTextField*>(QStringLiteral("titleField"))->isEnabled());
        // Gives a request wrongly started by the click a chance to go out before the list is
        // checked.
        QCoreApplication::processEvents();
        QVERIFY(saves().isEmpty());
        QCOMPARE(d->title(), QString());
    }

    void aDelayedHoursReplyCannotOverwriteAnEdit()
    {
        // The delay of 600 ms keeps the dialog in its loading state long enough to check the
        // locked controls.
        m_f.platform().on("GET", CalendarServe::EditRecurrencePath, [](const RecordedRequest&) {
            SandboxResponse r = PlatformDouble::json(hoursReply(Json::array({ hoursEntry(1, 8, 12, true) })));
            r.delayMs = 600;
            return r;
        });
        AddScheduleDialog* d = open(0);
        QSignalSpy hours(d, &AddScheduleDialog::hoursLoadFinished);
        d->showHoursView(true);
        // Until the stored hours are here nothing can be changed or saved.
        QVERIFY(!button(d, "dayStart1")->isEnabled());
        QVERIFY(!button(d, "batchStart")->isEnabled());
        QVERIFY(!button(d, "saveButton")->isEnabled());
        QVERIFY(hours.wait(10000));
        QVERIFY(button(d, "dayStart1")->isEnabled());
        QVERIFY(button(d, "dayStart1")->isVisible());
        QCOMPARE(button(d, "dayStart1")->text(), QStringLiteral("08:00"));
        // The reply only holds day 1. Day 2 has no entry and shows the default end of 17:00.
        QCOMPARE(button(d, "dayEnd2")->text(), QStringLiteral("17:00"));
        // Possible only now that the reply has been applied, so the 08:00 it brought cannot
        // replace the edit to 07:05.
        d->applyDayTime(1, true, QTime(7, 5));
        QCOMPARE(button(d, "dayStart1")->text(), QStringLiteral("07:05"));
    }

    void theLastEntryDecidesTheMode()
    {
        // Days 1 and 5 say true and the final entry says false, so the mode ends as false. That
        // entry is for day 8, outside the seven days, and still decides it. Days without an entry
        // keep 09:00 to 17:00.
        m_f.platform().reply("GET", CalendarServe::EditRecurrencePath,
            hoursReply(Json::array(
                { hoursEntry(1, 10, 11, true), hoursEntry(5, 12, 13, true), hoursEntry(8, 14, 15, false) })));
        AddScheduleDialog* d = open(0);
        QSignalSpy hours(d, &AddScheduleDialog::hoursLoadFinished);
        QVERIFY(hours.wait(10000));
        QVERIFY(!d->isInBusiness());
        QCOMPARE(d->dayStart(1), QTime(10, 0));
        QCOMPARE(d->dayEnd(5), QTime(13, 0));
        QCOMPARE(d->dayStart(2), QTime(9, 0));
        QCOMPARE(d->dayEnd(7), QTime(17, 0));
    }

    void hoursGoOutAsSevenDaysAndReadBackInEachZone_data()
    {
        QTest::addColumn<QByteArray>("zone");
        QTest::newRow("Shanghai") << QByteArray("Asia/Shanghai");
        QTest::newRow("Berlin") << QByteArray("Europe/Berlin");
    }
    void hoursGoOutAsSevenDaysAndReadBackInEachZone()
    {
        QFETCH(QByteArray, zone);
        // Has to come before the dialog is opened and before the expected seconds are computed, so
        // both use the same zone.
        useZone(zone);
        AddScheduleDialog* d = open(0);
        QSignalSpy hours(d, &AddScheduleDialog::hoursLoadFinished);
        QVERIFY(hours.wait(10000));
        d->showHoursView(true);
        d->applyAllTime(true, QTime(9, 0));
        d->applyAllTime(false, QTime(18, 30));
        // Follows the calls for all days, which would overwrite it. Day 7 ends up as 10:00 to
        // 18:30, the others as 09:00 to 18:30.
        d->applyDayTime(7, true, QTime(10, 0));
        d->setMode(false);
        QTest::mouseClick(button(d, "saveButton"), Qt::LeftButton);
        QTRY_COMPARE(hoursSaves().size(), 1);
        QTRY_VERIFY(m_f.toastTexts().contains(QStringLiteral("保存成功")));
        // Saving hours shows its own toast and does not call the saved callback, the reverse of
        // what a schedule does.
        QCOMPARE(m_saved, 0);
        const Json body = Json::parse(hoursSaves().first().body.toStdString());
        QCOMPARE(body["user_id"].get<qint64>(), CalendarPageFixture::User);
        QCOMPARE(body["recurrence"].size(), size_t(7));
        for (int i = 0; i < 7; ++i) {
            const Json& day = body["recurrence"][i];
            // ordered_json keeps the order of the parsed text, so the first key shows that
            // begin_time was written first.
            QCOMPARE(day.begin().key(), std::string("begin_time"));
            QCOMPARE(day["day_of_week"].get<int>(), i + 1);
            // The mode goes out as the number 0; a JSON false would dump as "false" and fail here.
            QCOMPARE(day["is_in_business"].dump(), std::string("0"));
            // Index 6 is day 7, the one moved to 10:00. For the other days 09:00 means 1704070800
            // in Shanghai and 1704096000 in Berlin.
            QCOMPARE(day["begin_time"].get<qint64>(),
                CalendarPageFixture::seconds(QDate(2024, 1, 1), i == 6 ? QTime(10, 0) : QTime(9, 0)));
        }

        // Reopened in the same zone, the dialog shows what was saved.
        AddScheduleDialog* again = open(0);
        QSignalSpy reloaded(again, &AddScheduleDialog::hoursLoadFinished);
        QVERIFY(reloaded.wait(10000));
        QCOMPARE(again->dayStart(1), QTime(9, 0));
        QCOMPARE(again->dayEnd(3), QTime(18, 30));
        QCOMPARE(again->dayStart(7), QTime(10, 0));
        QVERIFY(!again->isInBusiness());
    }

    // Hours whose save answer is lost are saved when the stored hours are
    // the ones sent; otherwise the save failed and says so.
    void hoursWhoseAnswerIsLostAreSettledByReading_data()
    {
        QTest::addColumn<bool>("carriedOut");
        QTest::newRow("saved") << true;
        QTest::newRow("not saved") << false;
    }
    void hoursWhoseAnswerIsLostAreSettledByReading()
    {
        QFETCH(bool, carriedOut);
        AddScheduleDialog* d = open(0);
        QSignalSpy hours(d, &AddScheduleDialog::hoursLoadFinished);
        QVERIFY(hours.wait(10000));
        d->showHoursView(true);
        d->applyAllTime(true, QTime(8, 30));
        d->applyAllTime(false, QTime(19, 0));
        // As with schedules, the first branch stores the hours and loses the answer, while the
        // second stores nothing. The dialog can tell them apart only by reading the hours back.
        if (carriedOut) {
            m_f.platform().server().loseRepliesTo({ CalendarServe::SaveRecurrencePath });
        } else {
            m_f.platform().on("POST", CalendarServe::SaveRecurrencePath, [](const RecordedRequest&) {
                SandboxResponse r;
                r.lost = true;
                return r;
            });
        }
        QTest::mouseClick(button(d, "saveButton"), Qt::LeftButton);
        // Exactly one of the two messages may appear, so the one for the other outcome is checked
        // to be absent.
        const QString shown = carriedOut ? QStringLiteral("保存成功") : ResponseEnvelope::NoReplyMessage;
        const QString notShown = carriedOut ? ResponseEnvelope::NoReplyMessage : QStringLiteral("保存成功");
        QTRY_VERIFY(m_f.toastTexts().contains(shown));
        QVERIFY(!m_f.toastTexts().contains(notShown));
        QCOMPARE(d->hasUnsavedWork(), !carriedOut);
        // The outcome is found by reading, without sending the hours a second time.
        QCOMPARE(hoursSaves().size(), 1);
    }

    // Saving one view keeps the other view's changes: the dialog stays on
    // them, and a schedule saved twice from it is one schedule.
    void savingOneViewKeepsTheOthersChanges_data()
    {
        QTest::addColumn<bool>("hoursFirst");
        QTest::newRow("hours first") << true;
        QTest::newRow("schedule first") << false;
    }
    void savingOneViewKeepsTheOthersChanges()
    {
        QFETCH(bool, hoursFirst);
        const QDate day(2024, 6, 12);
        Clock::setForTest([day] { return QDateTime(day, QTime(8, 0), Qt::LocalTime); });
        // The dialog is expected to close itself after the last save. The QPointer turns null when
        // it is deleted, which the end of the test waits for.
        QPointer<AddScheduleDialog> d = new AddScheduleDialog(0, [this] { ++m_saved; });
        DialogManager::open(&m_f.window(), d);
        QTRY_VERIFY(d->hoursReady());
        auto* field = d->findChild<AutoUnfocusTextField*>(QStringLiteral("titleField"));
        field->setText(QStringLiteral("外拍"));
        d->applyDayTime(1, true, QTime(7, 45));
        // Picks the view whose changes the first click saves. Both views hold changes by now, a
        // title and a new start for day 1.
        d->showHoursView(hoursFirst);
        QTest::mouseClick(button(d, "saveButton"), Qt::LeftButton);
        if (hoursFirst)
            QTRY_COMPARE(hoursSaves().size(), 1);
        else
            QTRY_COMPARE(m_saved, 1);
        // Still open, on the changes not yet saved.
        QTRY_VERIFY(button(d, "saveButton") && button(d, "saveButton")->isEnabled());
        QVERIFY(d);
        // After the first save the dialog has switched to the view that still has unsaved changes,
        // with those changes intact.
        QCOMPARE(d->showsHours(), !hoursFirst);
        QCOMPARE(d->title(), QStringLiteral("外拍"));
        QCOMPARE(d->dayStart(1), QTime(7, 45));
        QVERIFY(d->hasUnsavedWork());
        if (!hoursFirst) {
            // The schedule is changed again before the hours are saved.
            d->showHoursView(false);
            d->findChild<AutoUnfocusTextField*>(QStringLiteral("titleField"))->setText(QStringLiteral("外拍二"));
            QTest::mouseClick(button(d, "saveButton"), Qt::LeftButton);
            // The second save of the same dialog has to update the schedule made by the first. The
            // callback count reaches 2 while the calendar still holds one schedule, as checked at
            // the end.
            QTRY_COMPARE(m_saved, 2);
            QTRY_VERIFY(button(d, "saveButton") && button(d, "saveButton")->isEnabled());
            QVERIFY(d->showsHours());
        }
        QTest::mouseClick(button(d, "saveButton"), Qt::LeftButton);
        // With nothing left unsaved, this save closes and deletes the dialog.
        QTRY_VERIFY(d.isNull());
        QCOMPARE(hoursSaves().size(), 1);
        QCOMPARE(m_f.calendar().schedules().size(), 1);
        QCOMPARE(
            m_f.calendar().schedules().first().title, hoursFirst ? QStringLiteral("外拍") : QStringLiteral("外拍二"));
    }

    void aDayEndingBeforeItStartsSendsNothing()
    {
        AddScheduleDialog* d = open(0);
        QSignalSpy hours(d, &AddScheduleDialog::hoursLoadFinished);
        QVERIFY(hours.wait(10000));
        d->showHoursView(true);
        // Day 3 ends at 09:00, before its start at 18:00, and is the day the toast names. Day 5
        // starts and ends at 09:00, the equal case beside it.
        d->applyDayTime(3, true, QTime(18, 0));
        d->applyDayTime(3, false, QTime(9, 0));
        d->applyDayTime(5, true, QTime(9, 0));
        d->applyDayTime(5, false, QTime(9, 0));
        QTest::mouseClick(button(d, "saveButton"), Qt::LeftButton);
        QTRY_VERIFY(m_f.toastTexts().contains(QStringLiteral("周三结束时间不能早于开始时间")));
        QCoreApplication::processEvents();
        QVERIFY(hoursSaves().isEmpty());
    }

    void formatPDTimeHasTwoDigits()
    {
        QCOMPARE(AddScheduleDialog::formatPDTime(QTime(9, 5)), QStringLiteral("09:05"));
        QCOMPARE(AddScheduleDialog::formatPDTime(QTime(23, 0)), QStringLiteral("23:00"));
    }
};

// The class is declared in a source file, so the .moc include below has to stay, or the code that
// Q_OBJECT needs is not compiled in.
KOLVANE_TEST_CLASS(TestAddScheduleDialog)
#include "test_add_schedule_dialog.moc"
