/*
 * Drives the calendar page through real clicks and keys while a platform double answers its
 * requests, and checks what the page, its dialogs, its toasts and the double itself then hold. All
 * tests share one fixture, which is reset before every test and data row. Answers for the first
 * fetch have to be prepared before the page is built, because the page asks for its calendar by
 * itself. Tests then wait on calendarApplied or calendarFailed rather than on time, and compare
 * both sides: what the page lists and what the double has stored. A distinct session token in a
 * reply serves as proof that the reply was taken in, even when its content was not applied.
 */
#include "AppLook.h"
#include "CalendarPageFixture.h"
#include "LeaveQuestion.h"
#include "SuiteMain.h"
#include "models/common/ResponseEnvelope.h"
#include "pages/calendar/AddScheduleDialog.h"
#include "pages/calendar/DetailCalendar.h"
#include "pages/navigation/NavigationPage.h"
#include "platform/calendar/CalendarController.h"
#include "platform/calendar/CalendarView.h"
#include "router/Router.h"
#include "services/calendar/CalendarServe.h"
#include "widgets/autoUnfocusTextField/AutoUnfocusTextField.h"
#include "widgets/overlay/ModalBarrier.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace kolvane::calendar;
using Json = nlohmann::ordered_json;

namespace {
const QDate Day(2024, 6, 12);

// Builds one calendar item of exactly one hour on Day. The target number ends up in both the
// subject and target_id, so entry(9, 20001, name, 0, typeName, 1) runs from 09:00 to 10:00, is
// called 第1项 and has id 1. The hour must stay at 22 or below, since QTime(24, 0) is not a valid
// time.
Json entry(int hour, qint64 uid, const QString& name, qint64 type, const QString& typeName, qint64 target)
{
    Json e = Json::object();
    e["begin_time"] = CalendarPageFixture::seconds(Day, QTime(hour, 0));
    e["end_time"] = CalendarPageFixture::seconds(Day, QTime(hour + 1, 0));
    e["subject"] = QStringLiteral("第%1项").arg(target).toStdString();
    e["opposite_uid"] = uid;
    e["opposite_name"] = name.toStdString();
    e["opposite_avatar_url"] = "";
    e["goods_type_pid"] = type;
    e["goods_type_name"] = typeName.toStdString();
    e["location"] = "工作室";
    e["target_id"] = target;
    e["chat_id"] = "";
    return e;
}

// Wraps the entries in a successful reply with no recurrences. Passing another token lets a test
// tell from the fixture's stored token that this particular reply was processed.
Json calendarReply(const Json& entries, const QString& token = QStringLiteral("tok-session"))
{
    Json data = Json::object();
    data["calendar_info"] = entries;
    data["recurrence_info"] = Json::array();
    return PlatformDouble::envelope(0, data, QStringLiteral("success"), token);
}
} // namespace

class TestDetailCalendar : public QObject {
    Q_OBJECT
    CalendarPageFixture& m_f = CalendarPageFixture::instance();
    // A raw pointer: the fixture's window owns the page once it is parented or laid out there.
    // init() does not touch it, so a test has to assign it, usually through open(), before using
    // it.
    DetailCalendar* m_page = nullptr;

    // Shows the page over the whole window and returns once the first calendar has been applied.
    // Replies must be set before the call, and the first fetch must succeed; tests about a failing
    // or overtaken first fetch build the page themselves.
    void open()
    {
        m_page = new DetailCalendar(CalendarPageFixture::User);
        auto* layout = new QVBoxLayout(&m_f.window());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_page);
        // wait() counts only a signal emitted while it runs, so the spy has to be in place and
        // waiting before the first answer is handled.
        QSignalSpy applied(m_page, &DetailCalendar::calendarApplied);
        QVERIFY(applied.wait(10000));
        // The appointments' day in the week layout, early morning on top.
        m_page->controller()->setDisplayDate(QDateTime(Day, QTime(7, 0), Qt::LocalTime));
    }

    // Clicks the middle of the first box drawn for the appointment at this index. An appointment
    // can have several boxes, and one outside the displayed range would have none, which is why
    // open() moves the view to Day first.
    void tapAppointment(int index)
    {
        const QList<QRect> boxes = m_page->calendarView()->appointmentRects(index);
        QVERIFY(!boxes.isEmpty());
        QTest::mouseClick(m_page->calendarView(), Qt::LeftButton, {}, boxes.first().center());
    }

    // Searches afresh on each call and gives null when no such dialog exists, so it serves to
    // check both that the dialog appeared and that it went away.
    QWidget* detail() { return m_f.window().findChild<QWidget*>(QStringLiteral("appointmentDetail")); }

private Q_SLOTS:
    // When this fails, Qt Test runs none of the test functions.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_f.start(&error), qPrintable(error));
    }
    // Qt Test calls this before each data row as well, so a row never starts with the replies or
    // records of the one before.
    void init() { m_f.reset(); }
    void cleanupTestCase() { m_f.finish(); }

    // Walks one dialog through untouched, edited, restored and edited again, reading
    // hasUnsavedWork() at each step, and then deletes the page under it.
    void anEditedScheduleIsUnsavedWorkThatGoesWithThePage()
    {
        open();
        QVERIFY(!m_page->hasUnsavedWork());
        QTest::mouseClick(m_page->createButton(), Qt::LeftButton);
        QTRY_VERIFY(m_page->scheduleDialog());
        // The guarded pointer turns null when the dialog is destroyed, which is what the end of
        // this test waits for.
        QPointer<AddScheduleDialog> dialog = m_page->scheduleDialog();
        // dayStart(1) is read further down, so the business hours have to be there first.
        QTRY_VERIFY(dialog->hoursReady());
        // Open but untouched: nothing to keep.
        QVERIFY(!m_page->hasUnsavedWork());
        auto* field = dialog->findChild<AutoUnfocusTextField*>(QStringLiteral("titleField"));
        field->lineEdit()->insert(QStringLiteral("外拍"));
        QVERIFY(m_page->hasUnsavedWork());
        // Putting the title back to empty must clear the unsaved state. That needs a comparison
        // with the starting content; a flag set on the first edit would fail here.
        field->setText(QString());
        QVERIFY(!m_page->hasUnsavedWork());
        // Business hours are the dialog's work too.
        dialog->applyDayTime(1, true, dialog->dayStart(1).addSecs(-60 * 7));
        // The start moved back by 60 * 7 = 420 seconds, so 09:00 would become 08:53. The title is
        // empty again at this point, so only the hours can make this true.
        QVERIFY(m_page->hasUnsavedWork());
        // A page that goes takes its dialog with it: none is left over the next page.
        delete m_page;
        m_page = nullptr;
        // Polling runs the event loop, so a dialog that is deleted later rather than at once still
        // counts as gone.
        QTRY_VERIFY(dialog.isNull());
        for (ModalBarrier* barrier : m_f.window().findChildren<ModalBarrier*>())
            QVERIFY(!barrier->isVisible());
    }

    // Changes in the schedule dialog, or in its business hours, are never
    // dropped unasked: every way out asks as leaving the post editor does,
    // and "取消" keeps them. An untouched dialog closes at once.
    void anEditedDialogAsksBeforeItsChangesGo_data()
    {
        // The way column picks the branch in leave(), where a name that matches no earlier branch
        // ends up at the logout entry. The hours column decides whether the title or the business
        // hours are edited, and which view the dialog shows meanwhile.
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("hours");
        QTest::newRow("Escape") << "Escape" << false;
        QTest::newRow("click beside") << "click beside" << false;
        QTest::newRow("side bar") << "side bar" << false;
        QTest::newRow("gear") << "gear" << false;
        QTest::newRow("退出登录") << "退出登录" << false;
        QTest::newRow("hours, Escape") << "Escape" << true;
        QTest::newRow("hours, click beside") << "click beside" << true;
    }
    // Each row first leaves an untouched dialog, then an edited one twice: the first time the
    // question is answered with no and everything must remain, the second time with yes and the
    // dialog must go. The page comes from the router here, so m_page plays no part.
    void anEditedDialogAsksBeforeItsChangesGo()
    {
        QFETCH(QString, way);
        QFETCH(bool, hours);
        AppLook look;
        QWidget& window = m_f.window();
        // The fixed size keeps the point for the click beside the dialog, (980, 580) in a window
        // of 1000 by 600, clear of the dialog.
        window.resize(1000, 600);
        router().attach(&window);
        // A failing QVERIFY returns from the function at once, so the router is reset by a guard
        // rather than by a last statement.
        const auto detach = qScopeGuard([] { router().resetForTest(); });
        router().go(QStringLiteral("calendar"));
        auto* page = qobject_cast<DetailCalendar*>(router().currentPage());
        QVERIFY(page);
        QPointer<NavigationPage> shell = router().shell();
        QVERIFY(shell);
        QTRY_VERIFY(page->isVisible());

        // Clicks at the centre of a given widget, or at a window position when there is none. The
        // click goes to whatever childAt() finds there: with a barrier lying over a side bar
        // button, the barrier receives it, as it would from a real pointer.
        const auto clickAt = [&window](QWidget* over, QPoint point) {
            const QPoint at = over ? over->mapTo(&window, over->rect().center()) : point;
            // What lies there takes the click, as under the user's pointer.
            QWidget* target = window.childAt(at);
            QVERIFY(target);
            QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&window, at));
        };
        // Gives null when the dialog or its hours do not arrive within the default waiting time;
        // callers check for that. Inside this test the name hides the open() of the class.
        const auto open = [&]() -> AddScheduleDialog* {
            QTest::mouseClick(page->createButton(), Qt::LeftButton);
            if (!QTest::qWaitFor([&] { return page->scheduleDialog() && page->scheduleDialog()->hoursReady(); }))
                return nullptr;
            AddScheduleDialog* dialog = page->scheduleDialog();
            dialog->showHoursView(hours);
            return dialog;
        };
        // Performs the exit named by the row and returns without waiting, so the caller polls for
        // the outcome.
        const auto leave = [&](AddScheduleDialog* dialog) {
            if (way == "Escape") {
                QTest::keyClick(dialog, Qt::Key_Escape);
            } else if (way == "click beside") {
                clickAt(nullptr, QPoint(window.width() - 20, window.height() - 20));
            } else if (way == "side bar") {
                clickAt(shell->entryButton(NavigationPage::Orders), {});
            } else if (way == "gear") {
                clickAt(shell->gearButton(), {});
            } else {
                // The logout action is triggered directly, without opening the menu or sending a
                // click.
                for (QAction* action : shell->menu()->actions())
                    if (action->text() == QStringLiteral("退出登录"))
                        action->trigger();
            }
        };

        if (way != "退出登录") {
            // Untouched: it goes at once, nothing asked.
            QPointer<AddScheduleDialog> untouched = open();
            QVERIFY(untouched);
            leave(untouched);
            QTRY_VERIFY(untouched.isNull());
            QVERIFY(!shownLeaveQuestion());
        }

        // The first dialog is destroyed by now, so this one starts untouched again.
        QPointer<AddScheduleDialog> dialog = open();
        QVERIFY(dialog);
        if (hours)
            dialog->applyDayTime(2, true, QTime(8, 15));
        else
            dialog->findChild<AutoUnfocusTextField*>(QStringLiteral("titleField"))
                ->lineEdit()
                ->insert(QStringLiteral("外拍"));
        QVERIFY(page->hasUnsavedWork());
        leave(dialog);
        ConfirmDialog* question = nullptr;
        // The extra parentheses make the assignment a single expression for the macro: it is
        // repeated until a question shows, and the variable then holds it.
        QTRY_VERIFY((question = shownLeaveQuestion()));
        answerLeaveQuestion(question, false);
        QTRY_VERIFY(!shownLeaveQuestion());
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        // Keeping the changes also means staying in the view that was open, hours or schedule.
        QCOMPARE(dialog->showsHours(), hours);
        if (hours)
            QCOMPARE(dialog->dayStart(2), QTime(8, 15));
        else
            QCOMPARE(dialog->title(), QStringLiteral("外拍"));
        // This matters for the side bar row: the click on the orders entry must not have changed
        // the location while the question was open.
        QCOMPARE(router().location(), QStringLiteral("/calendar"));
        QCOMPARE(router().currentPage(), page);
        // The logout row ends with the refusal. The steps below expect the calendar page to
        // survive a yes, so they run for the other ways only.
        if (way == "退出登录")
            return;
        // Asked again, "确认" lets the changes go, and only the dialog.
        leave(dialog);
        QTRY_VERIFY((question = shownLeaveQuestion()));
        answerLeaveQuestion(question, true);
        QTRY_VERIFY(dialog.isNull());
        // Even for the side bar and gear rows a yes closes just the dialog; the click that raised
        // the question does not go on to open another page.
        QCOMPARE(router().location(), QStringLiteral("/calendar"));
        QVERIFY(!page->hasUnsavedWork());
    }

    // The first two entries share uid 20001 under different names and the third has its own, so
    // three appointments must give two resources. The shared resource takes its name from the
    // entry that comes first, 林小姐 and not 林晓.
    void onePerPartyNamedByTheEarlierEntryWithTheirColours()
    {
        m_f.platform().reply("GET", CalendarServe::UserCalendarPath,
            calendarReply(Json::array({ entry(9, 20001, QStringLiteral("林小姐"), 0, QStringLiteral("自定义日程"), 1),
                entry(11, 20001, QStringLiteral("林晓"), 1, QStringLiteral("约拍"), 2),
                entry(13, 20002, QStringLiteral("王先生"), 5, QStringLiteral("活动"), 3) })));
        open();
        const auto source = m_page->dataSource();
        QCOMPARE(source->appointments().size(), 3);
        QCOMPARE(source->resources().size(), 2);
        QCOMPARE(source->resources()[0].displayName, QStringLiteral("林小姐"));
        QCOMPARE(source->resources()[0].id, 20001);
        QCOMPARE(source->resources()[1].displayName, QStringLiteral("王先生"));
        // Appointments are coloured by type: 0, 1 and 5 each give the colour expected below. Both
        // resources are amber whatever the type of their entries, which the first one shows, as
        // neither of its appointments is amber.
        const QColor amber(0xFF, 0xC1, 0x07);
        QCOMPARE(source->appointments()[0].color, QColor::fromRgba(0xFFA9D1BD));
        QCOMPARE(source->resources()[0].color, amber);
        QCOMPARE(source->appointments()[1].color, QColor::fromRgba(0xFFFF3333));
        QCOMPARE(source->appointments()[2].color, amber);
        QCOMPARE(source->resources()[1].color, amber);
        QCOMPARE(source->appointments()[1].resourceIds, (QList<qint64> { 20001 }));
        QCOMPARE(source->appointments()[1].notes, QStringLiteral("约拍"));
        // The appointment id is the target_id of the entry, not its position or the uid.
        QCOMPARE(source->appointments()[1].id, 2);

        // The picker offers seven layouts, week first shown.
        QCOMPARE(m_page->viewPicker()->count(), 7);
        QCOMPARE(m_page->viewPicker()->currentText(), QStringLiteral("周视图"));
        m_page->viewPicker()->setCurrentIndex(m_page->viewPicker()->findText(QStringLiteral("周时间线")));
        QCOMPARE(m_page->controller()->view(), CalendarViewType::TimelineWeek);
        QCOMPARE(m_page->calendarView()->resourceHeaderRect(1).width(), 75);
    }

    void editAndDeleteOnlyForExactlyACustomSchedule_data()
    {
        QTest::addColumn<QString>("typeName");
        QTest::addColumn<bool>("offered");
        // All rows send the same type number, so the name alone decides. The second row differs
        // from the first by one trailing blank, which rules out trimming and prefix matching.
        QTest::newRow("custom") << QStringLiteral("自定义日程") << true;
        QTest::newRow("one blank more") << QStringLiteral("自定义日程 ") << false;
        QTest::newRow("shoot") << QStringLiteral("约拍") << false;
    }
    void editAndDeleteOnlyForExactlyACustomSchedule()
    {
        QFETCH(QString, typeName);
        QFETCH(bool, offered);
        m_f.platform().reply("GET", CalendarServe::UserCalendarPath,
            calendarReply(Json::array({ entry(9, 20001, QStringLiteral("林小姐"), 1, typeName, 7) })));
        open();
        tapAppointment(0);
        QTRY_VERIFY(detail());
        QCOMPARE(
            detail()->findChild<QLabel*>(QStringLiteral("detailType"))->text(), QStringLiteral("类型：") + typeName);
        QCOMPARE(detail()->findChild<QLabel*>(QStringLiteral("detailStart"))->text(),
            QStringLiteral("开始时间：2024年06月12日 09:00"));
        QCOMPARE(detail()->findChild<QLabel*>(QStringLiteral("detailName"))->text(), QStringLiteral("林小姐"));
        QVERIFY(detail()->findChild<QPushButton*>(QStringLiteral("detailClose")));
        // The pointer is turned into a bool, so one comparison covers both the rows that expect
        // the button and those that expect none.
        QCOMPARE(bool(detail()->findChild<QPushButton*>(QStringLiteral("detailEdit"))), offered);
        QCOMPARE(bool(detail()->findChild<QPushButton*>(QStringLiteral("detailDelete"))), offered);
    }

    // Follows a delete from the button through the confirmation to the request, the new fetch and
    // the closing of the detail dialog.
    void deleteAsksThenRemovesAndRefetches()
    {
        const qint64 id = m_f.calendar().addSchedule(
            CalendarPageFixture::seconds(Day, QTime(9, 0)), CalendarPageFixture::seconds(Day, QTime(10, 0)), "保养");
        open();
        tapAppointment(0);
        QTRY_VERIFY(detail());
        QTest::mouseClick(detail()->findChild<QPushButton*>(QStringLiteral("detailDelete")), Qt::LeftButton);
        QWidget* confirm = nullptr;
        QTRY_VERIFY((confirm = m_f.window().findChild<QWidget*>(QStringLiteral("confirmDialog"))));
        // Created after the first calendar was applied, so it sees only the fetch that follows the
        // delete.
        QSignalSpy applied(m_page, &DetailCalendar::calendarApplied);
        QTest::mouseClick(confirm->findChild<QPushButton*>(QStringLiteral("confirmButton")), Qt::LeftButton);
        QVERIFY(applied.wait(10000));
        // The double's store is checked before the page's list, which shows that the schedule was
        // really removed and not just hidden.
        QVERIFY(m_f.calendar().schedules().isEmpty());
        QVERIFY(m_page->entries().isEmpty());
        QTRY_VERIFY(!detail());
        QVERIFY(m_f.toastTexts().contains(QStringLiteral("删除自定义日程成功")));
        // The body is compared byte by byte, so the key order counts and no other field may be
        // sent. For id 7 it has to be {"id":7,"is_delete":1}.
        QCOMPARE(m_f.platform().acceptedTo(CalendarServe::SaveCalendarPath).first().body,
            QByteArray(R"({"id":)") + QByteArray::number(id) + R"(,"is_delete":1})");
    }

    // "Does not exist" after a delete is the delete done, and a delete whose
    // answer is lost is settled by what the calendar lists.
    void aDeleteWhoseAnswerIsLostIsSettledByReading_data()
    {
        // carriedOut says whether the double really deletes the schedule, and readLost whether the
        // calendar read that follows loses its answer too. Only when the delete happened and the
        // read succeeds can the page know at once that the schedule is gone.
        QTest::addColumn<bool>("carriedOut");
        QTest::addColumn<bool>("readLost");
        QTest::newRow("deleted") << true << false;
        QTest::newRow("deleted, calendar unread, retried") << true << true;
        QTest::newRow("not deleted, retried") << false << false;
    }
    // The first row settles in one attempt. The other two must first leave the appointment in
    // place with a notice, then succeed on a second delete after the replies have been restored.
    void aDeleteWhoseAnswerIsLostIsSettledByReading()
    {
        QFETCH(bool, carriedOut);
        QFETCH(bool, readLost);
        m_f.calendar().addSchedule(
            CalendarPageFixture::seconds(Day, QTime(9, 0)), CalendarPageFixture::seconds(Day, QTime(10, 0)), "保养");
        open();
        if (carriedOut) {
            QStringList lost { CalendarServe::SaveCalendarPath };
            if (readLost)
                lost << CalendarServe::UserCalendarPath;
            // Here the request is carried out and only its answer is dropped, so the schedule is
            // gone from the double although the page hears nothing.
            m_f.platform().server().loseRepliesTo(lost);
        } else {
            // This handler takes the place of the calendar's own, so nothing is deleted and the
            // answer is lost as well.
            m_f.platform().on("POST", CalendarServe::SaveCalendarPath, [](const RecordedRequest&) {
                SandboxResponse r;
                r.lost = true;
                return r;
            });
        }
        const auto deleteShown = [this] {
            QTest::mouseClick(detail()->findChild<QPushButton*>(QStringLiteral("detailDelete")), Qt::LeftButton);
            QWidget* confirm = nullptr;
            // Visibility is checked too because this helper can run twice in a test, and a
            // confirmation from the first round could still exist while hidden.
            QTRY_VERIFY(
                (confirm = m_f.window().findChild<QWidget*>(QStringLiteral("confirmDialog"))) && confirm->isVisible());
            QTest::mouseClick(confirm->findChild<QPushButton*>(QStringLiteral("confirmButton")), Qt::LeftButton);
        };
        tapAppointment(0);
        QTRY_VERIFY(detail());
        deleteShown();
        if (!carriedOut || readLost) {
            // Not known to be gone: it stays, and the user can try again.
            QTRY_VERIFY(m_f.toastTexts().contains(ResponseEnvelope::NoReplyMessage));
            QVERIFY(detail());
            // The button has to become usable again, otherwise the retry below could not be
            // clicked.
            QTRY_VERIFY(detail()->findChild<QPushButton*>(QStringLiteral("detailDelete"))->isEnabled());
            QCOMPARE(m_page->entries().size(), 1);
            // The two sides may disagree here: with the delete carried out and the read lost, the
            // double holds 0 schedules while the page still lists 1.
            QCOMPARE(m_f.calendar().schedules().size(), carriedOut ? 0 : 1);
            m_f.platform().server().loseRepliesTo({});
            // Puts the calendar's own handlers back, replacing the one that loses each delete.
            // Clearing the list of lost replies alone would not undo that one.
            m_f.calendar().install(m_f.platform());
            deleteShown();
        }
        QTRY_VERIFY(!detail());
        QTRY_VERIFY(m_f.toastTexts().contains(QStringLiteral("删除自定义日程成功")));
        QVERIFY(m_page->entries().isEmpty());
        QVERIFY(m_page->dataSource()->appointments().isEmpty());
        QVERIFY(m_f.calendar().schedules().isEmpty());
        // In the row where the first delete was carried out, the retry names a schedule that no
        // longer exists. That has to count as success, without the message about a missing
        // schedule.
        QVERIFY(!m_f.toastTexts().contains(CalendarServe::MissingScheduleMessage));
        if (carriedOut && !readLost)
            QVERIFY(!m_f.toastTexts().contains(ResponseEnvelope::NoReplyMessage));
    }

    // Edits a schedule from its detail dialog and checks that this dialog stays open with the new
    // title and that exactly one toast appears.
    void anEditShowsFreshDetailsAndOneNotice()
    {
        m_f.calendar().addSchedule(
            CalendarPageFixture::seconds(Day, QTime(9, 0)), CalendarPageFixture::seconds(Day, QTime(10, 0)), "保养");
        open();
        tapAppointment(0);
        QTRY_VERIFY(detail());
        QCOMPARE(detail()->findChild<QLabel*>(QStringLiteral("detailTitle"))->text(), QStringLiteral("保养"));
        QTest::mouseClick(detail()->findChild<QPushButton*>(QStringLiteral("detailEdit")), Qt::LeftButton);
        AddScheduleDialog* dialog = nullptr;
        QTRY_VERIFY((dialog = m_f.window().findChild<AddScheduleDialog*>()));
        // The schedule is read before its fields show it.
        AutoUnfocusTextField* field = nullptr;
        QTRY_VERIFY((field = dialog->findChild<AutoUnfocusTextField*>(QStringLiteral("titleField")))
            && field->lineEdit()->text() == QStringLiteral("保养"));
        // insert() replaces the selected text; without the selection the new words would be added
        // to the old title.
        field->lineEdit()->selectAll();
        field->lineEdit()->insert(QStringLiteral("器材保养"));
        QSignalSpy applied(m_page, &DetailCalendar::calendarApplied);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("saveButton")), Qt::LeftButton);
        QVERIFY(applied.wait(10000));
        QTRY_VERIFY(!m_f.window().findChild<AddScheduleDialog*>());
        // The dialog beneath shows the schedule as saved.
        QVERIFY(detail());
        // The label is looked up again instead of being kept from before the save, so the check
        // holds even if the dialog rebuilt its content.
        QCOMPARE(detail()->findChild<QLabel*>(QStringLiteral("detailTitle"))->text(), QStringLiteral("器材保养"));
        // One notice says it.
        QTRY_COMPARE(m_f.toastTexts(), QStringList { QStringLiteral("编辑自定义日程成功") });
    }

    void aFailedDeleteKeepsTheAppointmentAndTheDialog()
    {
        m_f.calendar().addSchedule(
            CalendarPageFixture::seconds(Day, QTime(9, 0)), CalendarPageFixture::seconds(Day, QTime(10, 0)), "保养");
        open();
        // Set after open(), and for the POST path only. The refusal carries its own message, which
        // must reach the user unchanged.
        m_f.platform().reply("POST", CalendarServe::SaveCalendarPath,
            PlatformDouble::envelope(5, nullptr, QStringLiteral("该日程不可删除")));
        tapAppointment(0);
        QTRY_VERIFY(detail());
        QTest::mouseClick(detail()->findChild<QPushButton*>(QStringLiteral("detailDelete")), Qt::LeftButton);
        QWidget* confirm = nullptr;
        QTRY_VERIFY((confirm = m_f.window().findChild<QWidget*>(QStringLiteral("confirmDialog"))));
        QTest::mouseClick(confirm->findChild<QPushButton*>(QStringLiteral("confirmButton")), Qt::LeftButton);
        QTRY_VERIFY(m_f.toastTexts().contains(QStringLiteral("该日程不可删除")));
        QVERIFY(detail());
        // A refused delete must leave the button enabled so that the user can try again.
        QVERIFY(detail()->findChild<QPushButton*>(QStringLiteral("detailDelete"))->isEnabled());
        QCOMPARE(m_page->entries().size(), 1);
        QCOMPARE(m_f.calendar().schedules().size(), 1);
    }

    void refreshReturnsToToday()
    {
        open();
        // 35 days is five full weeks, so today is out of sight in the week view and the return to
        // it can be noticed.
        m_page->controller()->setDisplayDate(QDateTime::currentDateTime().addDays(-35));
        // Drops the record of the first fetch, so the count of 1 at the end belongs to the refresh
        // alone.
        m_f.platform().clearRecords();
        QSignalSpy applied(m_page, &DetailCalendar::calendarApplied);
        QTest::mouseClick(m_page->refreshButton(), Qt::LeftButton);
        // Checked before waiting for the reply: the jump to today happens with the click and does
        // not depend on the fetch.
        QCOMPARE(m_page->controller()->displayDate().date(), QDate::currentDate());
        QCOMPARE(m_page->controller()->selectedDate().date(), QDate::currentDate());
        QVERIFY(applied.wait(10000));
        QCOMPARE(m_f.platform().acceptedTo(CalendarServe::UserCalendarPath).size(), 1);
    }

    // Sends two fetches whose answers arrive in reverse order. The later request wins, and the
    // answer to the earlier one must not overwrite it.
    void aStaleFirstReplyIsDropped()
    {
        int asked = 0;
        m_f.platform().on("GET", CalendarServe::UserCalendarPath, [&asked](const RecordedRequest&) {
            ++asked;
            if (asked == 1) {
                SandboxResponse slow = PlatformDouble::json(
                    calendarReply(Json::array({ entry(9, 1, QStringLiteral("旧"), 1, QStringLiteral("约拍"), 1) }),
                        QStringLiteral("tok-stale")));
                // The delay keeps the first answer back long enough for the second request to be
                // sent and answered.
                slow.delayMs = 1500;
                return slow;
            }
            return PlatformDouble::json(
                calendarReply(Json::array({ entry(10, 2, QStringLiteral("新"), 2, QStringLiteral("约拍"), 2) })));
        });
        // Built by hand because open() would wait until a calendar was applied, while here the
        // first request must still be unanswered when the second one goes out.
        m_page = new DetailCalendar(CalendarPageFixture::User, &m_f.window());
        QSignalSpy applied(m_page, &DetailCalendar::calendarApplied);
        // Makes sure the double has received the first request before the second is sent, so the
        // slow answer belongs to the older one.
        QTRY_COMPARE(asked, 1);
        m_page->getUserCalendarList();
        QVERIFY(applied.wait(10000));
        QCOMPARE(m_page->entries().first().oppositeName, QStringLiteral("新"));
        // The slow reply arrives (its token is kept) but changes nothing.
        QTRY_COMPARE_WITH_TIMEOUT(m_f.storedToken(), QStringLiteral("tok-stale"), 15000);
        // The stale token has been stored by now, so the slow reply is known to have arrived.
        // Without that wait, a count of 1 could just mean it was still on its way.
        QCOMPARE(applied.size(), 1);
        QCOMPARE(m_page->entries().first().oppositeName, QStringLiteral("新"));
    }

    void aFailedFetchKeepsWhatIsShown()
    {
        m_f.platform().reply("GET", CalendarServe::UserCalendarPath,
            calendarReply(Json::array({ entry(9, 1, QStringLiteral("甲"), 1, QStringLiteral("约拍"), 1) })));
        open();
        Json malformed = calendarReply(Json::array(), QStringLiteral("tok-malformed"));
        // A string in exdata makes the whole reply count as failed, although its code says success
        // and its list is a valid empty one. Applying it would wrongly clear the calendar.
        malformed["exdata"] = "x";
        m_f.platform().reply("GET", CalendarServe::UserCalendarPath, malformed);
        QSignalSpy applied(m_page, &DetailCalendar::calendarApplied);
        QSignalSpy failed(m_page, &DetailCalendar::calendarFailed);
        m_page->getUserCalendarList();
        // Its token is kept; nothing else of it is applied, and the user hears it failed.
        QVERIFY(failed.wait(10000));
        QCOMPARE(m_f.storedToken(), QStringLiteral("tok-malformed"));
        // The spy was created after open(), so zero means that the malformed reply applied
        // nothing.
        QCOMPARE(applied.size(), 0);
        QCOMPARE(m_page->dataSource()->appointments().size(), 1);
        QCOMPARE(m_f.toastTexts(), QStringList { ResponseEnvelope::NoReplyMessage });

        // An empty success clears the calendar.
        m_f.platform().reply("GET", CalendarServe::UserCalendarPath, calendarReply(Json::array()));
        m_page->getUserCalendarList();
        QVERIFY(applied.wait(10000));
        QVERIFY(m_page->dataSource()->appointments().isEmpty());
        QVERIFY(m_page->dataSource()->resources().isEmpty());
        // The list still holds just the earlier failure, so a successful fetch adds no toast and
        // takes none away.
        QCOMPARE(m_f.toastTexts(), QStringList { ResponseEnvelope::NoReplyMessage });
        QCOMPARE(m_page->calendarView()->emptyText(), QStringLiteral("暂无日程"));
    }

    // A calendar never read is no empty calendar: until the first answer the
    // view claims no empty day, and a failure says why, once.
    void aFailedFirstFetchSaysWhy_data()
    {
        // An empty body stands for an answer that is lost altogether; any other body is sent as it
        // is.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        const auto dump = [](const Json& j) { return QByteArray::fromStdString(j.dump()); };
        Json wrongType = calendarReply(Json::array());
        // The list becomes an object, so the reply is well-formed JSON with a success code but has
        // the wrong shape. It must be reported like a missing answer.
        wrongType["data"]["calendar_info"] = Json::object();
        QTest::newRow("lost") << QByteArray() << ResponseEnvelope::NoReplyMessage;
        QTest::newRow("refused") << dump(PlatformDouble::envelope(5, nullptr, QStringLiteral("请稍后再试")))
                                 << QStringLiteral("请稍后再试");
        QTest::newRow("wrong type") << dump(wrongType) << ResponseEnvelope::NoReplyMessage;
    }
    // Builds the page by hand, since open() expects the first fetch to succeed, and checks that
    // the same reason reaches the signal, the toast and the empty text of the view.
    void aFailedFirstFetchSaysWhy()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        AppLook look;
        m_f.window().resize(1000, 600);
        if (body.isEmpty())
            m_f.platform().server().loseRepliesTo({ CalendarServe::UserCalendarPath });
        else
            m_f.platform().on("GET", CalendarServe::UserCalendarPath,
                [body](const RecordedRequest&) { return SandboxResponse::json(body); });
        m_page = new DetailCalendar(CalendarPageFixture::User);
        auto* layout = new QVBoxLayout(&m_f.window());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_page);
        m_page->controller()->setView(CalendarViewType::Schedule);
        // Still before any answer: the view must not yet say that there are no appointments.
        QCOMPARE(m_page->calendarView()->emptyText(), QString());
        QSignalSpy failed(m_page, &DetailCalendar::calendarFailed);
        QVERIFY(failed.wait(10000));
        QCOMPARE(failed.first().first().toString(), message);
        QCOMPARE(m_f.toastTexts(), QStringList { message });
        QCOMPARE(m_page->calendarView()->emptyText(), message);
        // The week view says it too: an unread week must not pass for a free one.
        m_page->controller()->setView(CalendarViewType::Week);
        // Takes a picture with the message set, removes the message and takes another. The two can
        // differ only if the week view really draws the text; reading emptyText() would not show
        // that.
        const QImage saying = m_page->calendarView()->grab().toImage();
        m_page->calendarView()->setEmptyText(QString());
        QVERIFY(m_page->calendarView()->grab().toImage() != saying);
    }

    void aFailedRefreshKeepsTheWeekAndSaysSo()
    {
        AppLook look;
        m_f.window().resize(1000, 600);
        m_f.platform().reply("GET", CalendarServe::UserCalendarPath,
            calendarReply(Json::array({ entry(9, 1, QStringLiteral("甲"), 1, QStringLiteral("约拍"), 1) })));
        open();
        // Set after open(), so the first fetch succeeds and only the refresh loses its answer.
        // That is the difference from a failed first fetch, where the view shows the failure
        // message instead.
        m_f.platform().server().loseRepliesTo({ CalendarServe::UserCalendarPath });
        QSignalSpy failed(m_page, &DetailCalendar::calendarFailed);
        QTest::mouseClick(m_page->refreshButton(), Qt::LeftButton);
        QVERIFY(failed.wait(10000));
        QCOMPARE(m_f.toastTexts(), QStringList { ResponseEnvelope::NoReplyMessage });
        // Both the drawn appointments and the page's own list have to survive, as a failed refresh
        // says nothing about what the calendar holds.
        QCOMPARE(m_page->dataSource()->appointments().size(), 1);
        QCOMPARE(m_page->entries().size(), 1);
        // What it had read, it still says of itself.
        QCOMPARE(m_page->calendarView()->emptyText(), QStringLiteral("暂无日程"));
    }
};

KOLVANE_TEST_CLASS(TestDetailCalendar)

#include "test_detail_calendar.moc"
