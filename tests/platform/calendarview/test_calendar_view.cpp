/*
 * Drives a CalendarView through Qt Test and checks its dates, geometry, texts, taps and painted
 * pixels. Most cases build a Harness, which shows a view holding given appointments and resources
 * and records its taps; they then ask the view for rectangles or items and compare these with each
 * other or with the settings. Local times are resolved in the process's time zone, so a case that
 * picks a zone must do so before it builds any time or view. Sizes and scroll positions matter
 * too, since a box scrolled wholly out of view has no rectangle to compare.
 */
#include "ScreenColours.h"
#include "SuiteMain.h"
#include "main/MyApp.h"
#include "platform/calendar/CalendarView.h"

#include <QTest>

#include <ctime>

using namespace kolvane::calendar;

namespace {
// The view places everything by the device's wall clock; each case names the
// zone it runs in.
void useZone(const QByteArray& zone)
{
    // The variable has to be set before tzset(), which reads TZ again and refreshes the C
    // library's idea of local time. The change holds for the whole process, not for one test.
    qputenv("TZ", zone);
    tzset();
}

// Resolved in the zone in force at the call, so useZone() comes first. The hour runs from 0 to 23:
// an end at midnight is written as hour 0 of the next day, as in local(2024, 6, 13, 0).
QDateTime local(int y, int m, int d, int h, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::LocalTime);
}

// The default resource id 1 matches the resource "甲" that several cases supply, so their
// appointments find a row in the timeline layouts without naming one.
CalendarAppointment appointment(
    const QDateTime& start, const QDateTime& end, const QString& subject, qint64 resource = 1)
{
    CalendarAppointment a;
    a.startTime = start;
    a.endTime = end;
    a.subject = subject;
    a.color = QColor(0xA9, 0xD1, 0xBD);
    a.resourceIds = { resource };
    return a;
}

// Owns a shown view and the taps it reported. Display date and selected date start out equal, so
// in the month layout the agenda begins on the day passed as display. A case that wants an empty
// agenda passes a day without appointments.
struct Harness {
    CalendarView view;
    QList<CalendarTapDetails> taps;

    Harness(CalendarViewType type, const QDateTime& display, QList<CalendarAppointment> appointments = {},
        QList<CalendarResource> resources = {})
    {
        view.resize(980, 720);
        view.setView(type);
        view.controller()->setDisplayDate(display);
        view.controller()->setSelectedDate(display);
        view.setDataSource(std::make_shared<CalendarDataSource>(std::move(appointments), std::move(resources)));
        // The callback keeps a pointer to this Harness, so the object must stay where it was
        // built; taps lives beside the view for as long as the callback can run.
        view.setTapCallback([this](const CalendarTapDetails& d) { taps << d; });
        view.show();
    }
    // Sends the click straight to the widget at the centre of r, which must be in the view's own
    // coordinates and on a part that is in sight.
    void click(const QRect& r) { QTest::mouseClick(&view, Qt::LeftButton, {}, r.center()); }
    // Finds a day's column by its header. When no header carries the date the result is a null
    // rectangle, with left 0 and right -1, so a check that x lies between the two fails instead of
    // passing by chance.
    QRect column(const QDate& date) const
    {
        for (const CalendarView::Item& item : view.items())
            if (item.element == CalendarElement::ViewHeader && item.date == date)
                return item.rect;
        return {};
    }
};

// Two zones on different offsets from UTC, one with daylight saving and one without: the expected
// dates are the same in both, so a view that mixed UTC into its day arithmetic would be caught.
void addZones()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("Shanghai") << QByteArray("Asia/Shanghai");
    QTest::newRow("Berlin") << QByteArray("Europe/Berlin");
}
} // namespace

// Qt Test runs each private slot as a case; a slot whose name ends in _data fills the table for
// the case of the same name, which then runs once per row and reads its values with QFETCH.
class TestCalendarView : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this after each case and each data row, including failed ones, so a row run in
    // Berlin does not leave its zone to the cases that follow.
    void cleanup() { useZone("Asia/Shanghai"); }

    void aSundaysWeekStartsOnTheMondayBefore_data() { addZones(); }
    void aSundaysWeekStartsOnTheMondayBefore()
    {
        QFETCH(QByteArray, zone);
        useZone(zone);
        // 17 March 2024 is a Sunday. With weeks starting on Monday it closes the week of the 11th;
        // a week starting on Sunday would give the 17th to the 23rd instead.
        Harness h(CalendarViewType::Week, local(2024, 3, 17, 10));
        const QList<QDate> dates = h.view.visibleDates();
        QCOMPARE(dates.size(), 7);
        QCOMPARE(dates.first(), QDate(2024, 3, 11));
        QCOMPARE(dates.last(), QDate(2024, 3, 17));
        QCOMPARE(h.view.headerRect().height(), 60);
        QCOMPARE(h.view.headerText(), QStringLiteral("2024-03-11 - 2024-03-17"));
        // The same view is switched over without setting the date again, so this also checks that
        // the display date survives a change of layout: the work week is the 11th to the 15th, and
        // the day is still the 17th.
        h.view.setView(CalendarViewType::WorkWeek);
        QCOMPARE(h.view.visibleDates(),
            (QList<QDate> {
                QDate(2024, 3, 11), QDate(2024, 3, 12), QDate(2024, 3, 13), QDate(2024, 3, 14), QDate(2024, 3, 15) }));
        h.view.setView(CalendarViewType::Day);
        QCOMPARE(h.view.headerText(), QStringLiteral("2024-03-17"));
    }

    void monthGridIsSixWeeksFromTheMondayOnOrBeforeTheFirst_data()
    {
        QTest::addColumn<QDate>("display");
        QTest::addColumn<QDate>("first");
        // 1 May 2024 is a Wednesday, so the grid reaches back two days to 29 April and ends 41
        // days later, on 9 June.
        QTest::newRow("starts on a Wednesday") << QDate(2024, 5, 20) << QDate(2024, 4, 29);
        // 1 April 2024 is itself a Monday, so no leading week is added: the grid runs from 1 April
        // to 12 May.
        QTest::newRow("starts on a Monday") << QDate(2024, 4, 9) << QDate(2024, 4, 1);
    }
    void monthGridIsSixWeeksFromTheMondayOnOrBeforeTheFirst()
    {
        QFETCH(QDate, display);
        QFETCH(QDate, first);
        Harness h(CalendarViewType::Month, QDateTime(display, QTime(9, 0), Qt::LocalTime));
        const QList<QDate> dates = h.view.visibleDates();
        QCOMPARE(dates.size(), 42);
        QCOMPARE(dates.first(), first);
        QCOMPARE(dates.last(), first.addDays(41));
        // Neighbouring days are cells like any other, in their place.
        QVERIFY(!h.view.cellRect(first.addDays(41)).isEmpty());
        // x = 0 puts the first date in the leftmost column, with no ruler or margin before it.
        QCOMPARE(h.view.cellRect(first).topLeft().x(), 0);
        // The agenda takes the lower third.
        const QRect lastCell = h.view.cellRect(first.addDays(41));
        // With the harness height of 720 the body is 720 - 60 - 28 = 632 pixels, a third of it
        // 210. The tolerance of 3 absorbs the integer divisions and QRect::bottom(), which is one
        // less than top plus height.
        const int body = h.view.height() - 60 - 28;
        QVERIFY(qAbs((h.view.height() - lastCell.bottom()) - body / 3) <= 3);
    }

    void anAppointmentAcrossMidnightIsOnBothDays_data() { addZones(); }
    void anAppointmentAcrossMidnightIsOnBothDays()
    {
        QFETCH(QByteArray, zone);
        useZone(zone);
        // In UTC both ends fall on the 12th, 21:00 and 23:00 for Berlin, 15:00 and 17:00 for
        // Shanghai. Two boxes therefore come out only if the days are split at local midnight.
        const QList<CalendarAppointment> list { appointment(local(2024, 6, 12, 23), local(2024, 6, 13, 1), "夜景") };
        const QList<CalendarResource> resources { { "甲", 1, {}, Qt::red } };

        Harness week(CalendarViewType::Week, local(2024, 6, 12, 22), list, resources);
        // Tall enough to show the whole day at once.
        week.view.resize(980, 60 + 44 + 24 * week.view.settings().timeIntervalHeight + 4);
        // The boxes are expected in day order, so index 0 is the Wednesday part and index 1 the
        // Thursday part. One part sits at the bottom of the day and the other at the top, hence
        // the tall window.
        QList<QRect> boxes = week.view.appointmentRects(0);
        QCOMPARE(boxes.size(), 2);
        const QRect wed = week.column(QDate(2024, 6, 12));
        const QRect thu = week.column(QDate(2024, 6, 13));
        QVERIFY(boxes[0].center().x() >= wed.left() && boxes[0].center().x() <= wed.right());
        QVERIFY(boxes[1].center().x() >= thu.left() && boxes[1].center().x() <= thu.right());

        Harness month(CalendarViewType::Month, local(2024, 6, 12, 9), list, resources);
        // The 12th is also the selected day, so the agenda may add a third rectangle. The checks
        // below rely on the two cell boxes coming before it.
        boxes = month.view.appointmentRects(0);
        QVERIFY(boxes.size() >= 2); // both cells (and the selected day's agenda)
        QVERIFY(month.view.cellRect(QDate(2024, 6, 12)).contains(boxes[0]));
        QVERIFY(month.view.cellRect(QDate(2024, 6, 13)).contains(boxes[1]));

        Harness timeline(CalendarViewType::TimelineWeek, local(2024, 6, 12, 22), list, resources);
        QCOMPARE(timeline.view.appointmentRects(0).size(), 2);

        Harness schedule(CalendarViewType::Schedule, local(2024, 6, 12, 0), list, resources);
        // The schedule lists just the days that hold something: one appointment over midnight
        // yields two dates, with no empty days around them.
        QCOMPARE(schedule.view.visibleDates(), (QList<QDate> { QDate(2024, 6, 12), QDate(2024, 6, 13) }));
        QCOMPARE(schedule.view.appointmentRects(0).size(), 2);
    }

    void anAppointmentEndingAtMidnightStaysOnItsDay()
    {
        // The end is exclusive: 00:00 on the 13th is the moment the 12th ends and takes no space
        // on the 13th. No resource is passed, though the appointment names id 1; the week layout
        // must draw it all the same.
        Harness week(CalendarViewType::Week, local(2024, 6, 12, 20),
            { appointment(local(2024, 6, 12, 22), local(2024, 6, 13, 0), "晚") });
        week.view.scrollToTime(QTime(20, 0));
        QCOMPARE(week.view.appointmentRects(0).size(), 1);
    }

    void anEndBeforeItsStartIsStillShown_data()
    {
        QTest::addColumn<int>("view");
        QTest::newRow("week") << int(CalendarViewType::Week);
        QTest::newRow("month") << int(CalendarViewType::Month);
        QTest::newRow("timeline") << int(CalendarViewType::TimelineDay);
        QTest::newRow("schedule") << int(CalendarViewType::Schedule);
    }
    void anEndBeforeItsStartIsStillShown()
    {
        QFETCH(int, view);
        // Index 0 ends an hour before it starts, index 1 ends at its start. The list order
        // matters, because appointmentRects() is asked by position in the source.
        Harness h(CalendarViewType(view), local(2024, 6, 12, 10),
            { appointment(local(2024, 6, 12, 10), local(2024, 6, 12, 9), "倒置"),
                appointment(local(2024, 6, 12, 11), local(2024, 6, 12, 11), "零长") },
            { { "甲", 1, {}, Qt::red } });
        for (int index : { 0, 1 }) {
            const QList<QRect> boxes = h.view.appointmentRects(index);
            QVERIFY2(!boxes.isEmpty(), qPrintable(QString::number(index)));
            // Neither has a positive length to derive a size from, so this holds the view to a
            // minimum box that can be seen and hit.
            QVERIFY(boxes.first().height() >= 4 && boxes.first().width() >= 4);
        }
        if (CalendarViewType(view) == CalendarViewType::Week) {
            // Placed at its start: 10:00.
            const int slot = h.view.settings().timeIntervalHeight;
            const QRect box = h.view.appointmentRects(0).first();
            const QRect nine = h.view.appointmentRects(1).first();
            // The two starts are 10:00 and 11:00, one slot apart. Had the first been placed by its
            // end at 9:00, the distance would be two slots.
            QCOMPARE(nine.top() - box.top(), slot);
        }
    }

    void anAppointmentBegunAboveTheFirstShownHourKeepsALabelledBox()
    {
        // The first display scrolls to 08:45: of 08:00–09:00 only a quarter
        // of an hour is in view, 12 pixels, less than a line of its label.
        QList<CalendarAppointment> appointments;
        appointments << appointment(local(2024, 3, 13, 8), local(2024, 3, 13, 9), "亲子照")
                     << appointment(local(2024, 3, 13, 6), local(2024, 3, 13, 7), "早班")
                     << appointment(local(2024, 3, 13, 7), local(2024, 3, 13, 11), "布景");
        Harness h(CalendarViewType::Week, local(2024, 3, 13, 8, 45), appointments);
        // The top edge of the scrolled hours, below both headers. A box cut by scrolling has to
        // begin exactly here and not run up under the headers.
        const int top = h.view.settings().headerHeight + h.view.settings().viewHeaderHeight;
        const int line = h.view.fontMetrics().height();
        const QList<QRect> cut = h.view.appointmentRects(0);
        QCOMPARE(cut.size(), 1);
        QCOMPARE(cut.first().top(), top);
        QVERIFY2(cut.first().height() >= line, qPrintable(QString::number(cut.first().height())));
        // Wholly above the view: nothing drawn. Long enough to be seen: only
        // its shown part, from the top edge to its end at 11:00.
        QVERIFY(h.view.appointmentRects(1).isEmpty());
        const QList<QRect> longer = h.view.appointmentRects(2);
        QCOMPARE(longer.size(), 1);
        QCOMPARE(longer.first().top(), top);
        // A quarter of an hour is 12 pixels, so an hour is 48. From 08:45 to 11:00 is 2.25 hours,
        // or 108 pixels; a box reduced to the minimum label height would stay well under 100.
        QVERIFY(longer.first().height() > 100);
        // Its tap still finds it.
        h.click(cut.first());
        QCOMPARE(h.taps.size(), 1);
        QCOMPARE(h.taps.first().appointments.value(0).subject, QStringLiteral("亲子照"));
    }

    void labelsReadOnEveryAppointmentColour_data()
    {
        QTest::addColumn<QColor>("fill");
        // The colours the calendar page gives by order kind, and the amber
        // of the other kinds.
        QTest::newRow("amber") << QColor(0xFF, 0xC1, 0x07);
        QTest::newRow("red") << QColor(0xFF, 0x33, 0x33);
        QTest::newRow("light blue") << QColor(0xAD, 0xD8, 0xE6);
        QTest::newRow("green") << QColor(0xA9, 0xD1, 0xBD);
        QTest::newRow("dark blue") << QColor(0x1A, 0x23, 0x7E);
    }
    void labelsReadOnEveryAppointmentColour()
    {
        QFETCH(QColor, fill);
        // A two-hour box in a single day column leaves ample room for the label, so the measured
        // area holds both fill and text.
        CalendarAppointment a = appointment(local(2024, 3, 13, 10), local(2024, 3, 13, 12), "摄影展布展");
        a.color = fill;
        Harness h(CalendarViewType::Day, local(2024, 3, 13, 9), { a });
        // The pixels are read from a screenshot, so the window has to be exposed before there is
        // anything painted to measure.
        QVERIFY(QTest::qWaitForWindowExposed(&h.view));
        const QList<QRect> rects = h.view.appointmentRects(0);
        QCOMPARE(rects.size(), 1);
        // Inside the rounded corners: the fill and the label only.
        const double contrast
            = ScreenColours::textContrast(ScreenColours::shot(&h.view), rects.first().adjusted(4, 3, -4, -3));
        // 4.5 to 1 is the minimum contrast WCAG level AA asks for text of normal size. The rows
        // run from light amber to dark blue, so a single fixed label colour would hardly pass them
        // all.
        QVERIFY2(contrast >= 4.5, qPrintable(QString::number(contrast)));
    }

    void overlappingAppointmentsStandSideBySide()
    {
        // The first two share 10:00 to 11:00 and must split the column; the third starts at 14:00,
        // after both have ended, and must not be narrowed by them.
        Harness h(CalendarViewType::Day, local(2024, 6, 12, 9),
            { appointment(local(2024, 6, 12, 9), local(2024, 6, 12, 11), "甲"),
                appointment(local(2024, 6, 12, 10), local(2024, 6, 12, 12), "乙"),
                appointment(local(2024, 6, 12, 14), local(2024, 6, 12, 15), "丙") });
        const QRect a = h.view.appointmentRects(0).first();
        const QRect b = h.view.appointmentRects(1).first();
        const QRect c = h.view.appointmentRects(2).first();
        QVERIFY(!a.intersects(b));
        QVERIFY(a.right() < b.left());
        // A column of odd width cannot be halved evenly, so the widths may differ by a pixel or
        // two. The 4 pixels allowed further down leave room for gaps in the same way.
        QVERIFY(qAbs(a.width() - b.width()) <= 2);
        // One alone takes the whole column.
        QVERIFY(c.width() > a.width() + b.width() - 4);
    }

    // Side by side in the week at the window's size, the boxes are narrow:
    // a name that does not fit ends in "…" on the last line the box holds,
    // and no line runs past the box.
    void narrowBoxesCutTheirNamesWithAnEllipsis_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("words") << QStringLiteral("Busy shooting session with the whole family");
        QTest::newRow("one long word") << QStringLiteral("Busyshootingsessionwiththewholefamily");
        QTest::newRow("Chinese") << QStringLiteral("全家福拍摄与婚纱外景跟拍及后期精修沟通");
    }
    void narrowBoxesCutTheirNamesWithAnEllipsis()
    {
        QFETCH(QString, name);
        // Declared before the Harness so that it is destroyed after it: the view lives its whole
        // life under this style and font, and the line measurements below depend on that font.
        MyApp themed; // the app's style sheet and font, restored when it goes
        QList<CalendarAppointment> list;
        // Three appointments in the same hour each get about a third of Wednesday's column, narrow
        // enough to force a cut. The one on Thursday stands alone and serves as the fitting case.
        for (int i = 0; i < 3; ++i)
            list << appointment(local(2024, 6, 12, 9), local(2024, 6, 12, 10), name);
        list << appointment(local(2024, 6, 13, 9), local(2024, 6, 13, 10), QStringLiteral("拍摄"));
        Harness h(CalendarViewType::Week, local(2024, 6, 12, 8), list);
        h.view.resize(1000 - 220, 600);
        h.view.scrollToTime(QTime(8, 30));
        const QFontMetrics metrics = h.view.fontMetrics();
        for (int i = 0; i < 3; ++i) {
            const QRect box = h.view.appointmentRects(i).first();
            const QStringList lines = h.view.boxLines(box, name);
            // The lines are checked against the same font metrics the view reports: their total
            // height must fit the box, and each line's width must fit the box less 7 pixels.
            QVERIFY2(lines.size() * metrics.height() <= box.height(), qPrintable(QString::number(lines.size())));
            for (const QString& line : lines)
                QVERIFY2(metrics.horizontalAdvance(line) <= box.width() - 7, qPrintable(line));
            QVERIFY2(lines.last().endsWith(QChar(0x2026)), qPrintable(lines.join(QLatin1Char('|'))));
            // What shows is the start of the name, in order.
            QString shown = lines.join(QString()).remove(QChar(0x2026)).remove(QLatin1Char(' '));
            // Spaces are taken out on both sides because a wrap can swallow the one at the break:
            // the lines "Busy" and "shooting" join to "Busyshooting", which is a prefix of the
            // name only without its spaces.
            QVERIFY2(QString(name).remove(QLatin1Char(' ')).startsWith(shown), qPrintable(shown));
        }
        // A name that fits shows whole.
        const QRect alone = h.view.appointmentRects(3).first();
        QCOMPARE(h.view.boxLines(alone, QStringLiteral("拍摄")), QStringList { QStringLiteral("拍摄") });
    }

    void fiveOnADayShowThreeAndAMoreRegionThatCarriesTheDate()
    {
        QList<CalendarAppointment> list;
        for (int i = 0; i < 5; ++i)
            list << appointment(
                local(2024, 6, 12, 8 + i), local(2024, 6, 12, 9 + i), QStringLiteral("第%1个").arg(i + 1));
        // The 3rd is displayed and selected, so the agenda does not list the appointments of the
        // 12th, and the first click on that day is the one made below.
        Harness h(CalendarViewType::Month, local(2024, 6, 3, 9), list);
        // Tall enough for three readable lines and the more line in a cell.
        h.view.resize(980, 1000);
        const QRect cell = h.view.cellRect(QDate(2024, 6, 12));
        int drawn = 0;
        // Counts the drawn lines of the cell itself. Agenda entries are appointment items as well,
        // so they are told apart by inAgenda.
        for (const CalendarView::Item& item : h.view.items())
            if (item.element == CalendarElement::Appointment && !item.inAgenda && item.date == QDate(2024, 6, 12))
                ++drawn;
        QCOMPARE(drawn, 3);
        const QRect more = h.view.moreRegionRect(QDate(2024, 6, 12));
        QVERIFY(!more.isEmpty());
        QVERIFY(cell.contains(more));

        h.click(more);
        QCOMPARE(h.taps.size(), 1);
        QCOMPARE(h.taps.first().targetElement, CalendarElement::MoreAppointmentRegion);
        QCOMPARE(h.taps.first().date, local(2024, 6, 12, 0));
        // The tap hands over all five of the day's appointments, not just the two left out of the
        // cell, and its date is local midnight of that day.
        QCOMPARE(h.taps.first().appointments.size(), 5);
    }

    // At the window's own size a month cell has room for fewer lines than
    // three and a "+N": it shows fewer, each readable, and "+N" whole.
    void aBusyDayReadsInTheMonthAtTheWindowsSize_data()
    {
        QTest::addColumn<int>("count");
        QTest::newRow("five") << 5;
        QTest::newRow("two") << 2;
    }
    void aBusyDayReadsInTheMonthAtTheWindowsSize()
    {
        QFETCH(int, count);
        MyApp themed; // the app's style sheet and font, restored when it goes
        QList<CalendarAppointment> list;
        for (int i = 0; i < count; ++i)
            list << appointment(
                local(2024, 6, 12, 8 + i), local(2024, 6, 12, 9 + i), QStringLiteral("第%1个").arg(i + 1));
        Harness h(CalendarViewType::Month, local(2024, 6, 3, 9), list);
        h.view.resize(1000, 600);
        const QDate day(2024, 6, 12);
        const QRect cell = h.view.cellRect(day);
        const int readable = h.view.fontMetrics().height();
        QList<QRect> lines;
        int hidden = 0;
        // Collects the appointment lines and the "+N" line into one list, so that height,
        // containment and overlap are tested alike for both. hidden stays 0 when the cell has no
        // "+N".
        for (const CalendarView::Item& item : h.view.items()) {
            if (item.date != day || item.inAgenda)
                continue;
            if (item.element == CalendarElement::Appointment)
                lines << item.rect;
            if (item.element == CalendarElement::MoreAppointmentRegion) {
                lines << item.rect;
                hidden = item.hidden;
            }
        }
        QVERIFY(!lines.isEmpty());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QVERIFY2(
                lines[i].height() >= readable, qPrintable(QStringLiteral("a line %1 px high").arg(lines[i].height())));
            QVERIFY(cell.contains(lines[i]));
            if (i > 0)
                QVERIFY(!lines[i].intersects(lines[i - 1]));
        }
        // The "+N" line is in the list but is no appointment, so it is taken off. With five on the
        // day, one line and "+4" gives a list of two, drawn 1, hidden 4, and the sum is 5 again.
        const int drawn = int(lines.size()) - (hidden > 0 ? 1 : 0);
        QCOMPARE(drawn + hidden, count);
        QVERIFY(drawn <= 3);
    }

    // The day and week rulers label the hours of the day, each whole: no
    // "24:00", and "0:00" below the day's top line rather than cut by it.
    void theRulerLabelsTheHoursOfTheDayWhole_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("day") << int(CalendarViewType::Day);
        QTest::newRow("week") << int(CalendarViewType::Week);
    }
    void theRulerLabelsTheHoursOfTheDayWhole()
    {
        QFETCH(int, type);
        MyApp themed;
        Harness h(CalendarViewType(type), local(2024, 6, 12, 9));
        h.view.resize(1000, 600);
        h.view.scrollToTime(QTime(0, 0));
        // With no scroll offset the label rectangles can be compared directly with dayTop and the
        // end of the day; at any other offset the bounds below would have to be shifted.
        QCOMPARE(h.view.scrollOffset(), 0);
        const QList<CalendarView::RulerLabel> labels = h.view.rulerLabels();
        // All 24 hours are expected although a 600-pixel window cannot show them at once: the
        // labels are listed for the whole day, not for the part in sight.
        QCOMPARE(labels.size(), 24);
        QCOMPARE(labels.first().text, QStringLiteral("0:00"));
        QCOMPARE(labels.last().text, QStringLiteral("23:00"));
        const CalendarSettings& s = h.view.settings();
        const int dayTop = s.headerHeight + s.viewHeaderHeight;
        for (const CalendarView::RulerLabel& label : labels) {
            QVERIFY(label.rect.top() >= dayTop);
            // Strictly above the line that ends the day, so the 23:00 label may not spill over it.
            QVERIFY(label.rect.bottom() < dayTop + 24 * s.timeIntervalHeight);
            QVERIFY(label.rect.height() >= h.view.fontMetrics().height());
        }
    }

    void aDaysAppointmentsRunInTheOrderTheyBegin_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("agenda");
        QTest::newRow("schedule") << int(CalendarViewType::Schedule) << false;
        QTest::newRow("month cell") << int(CalendarViewType::Month) << false;
        QTest::newRow("month agenda") << int(CalendarViewType::Month) << true;
    }

    void aDaysAppointmentsRunInTheOrderTheyBegin()
    {
        QFETCH(int, type);
        QFETCH(bool, agenda);
        // Listed as a server may list them: not by their start.
        const QList<CalendarAppointment> list { appointment(local(2024, 6, 15, 15), local(2024, 6, 15, 17), "布展"),
            appointment(local(2024, 6, 15, 0), local(2024, 6, 15, 1), "零点"),
            appointment(local(2024, 6, 14, 22), local(2024, 6, 15, 2), "夜景") };
        // The 15th is both displayed and selected, so one Harness setup serves the schedule, the
        // month cell and the month agenda.
        Harness h(CalendarViewType(type), local(2024, 6, 15, 0), list);
        const QDate saturday(2024, 6, 15);
        QList<QString> order;
        // An item refers to its appointments by their index in the source list, hence the lookup
        // in list; a tap's details carry the appointments themselves.
        for (const CalendarView::Item& item : h.view.items())
            if (item.element == CalendarElement::Appointment && item.date == saturday && item.inAgenda == agenda)
                order << list.at(item.appointments.first()).subject;
        // A small month cell shows the first of them and "+N" for the rest.
        const QList<QString> begun { "夜景", "零点", "布展" };
        // One entry would prove no order, so at least two must be drawn. The comparison then
        // covers as many of the expected names as the layout had room for.
        QVERIFY(order.size() >= 2);
        QCOMPARE(order, begun.mid(0, order.size()));
        // Its start, 22:00 of the evening before, is said with its date beside the day's own times.
        QCOMPARE(h.view.scheduleTimeText(list[2], saturday), QStringLiteral("6月14日\n22:00"));
        // The same appointment asked for on the day it begins: the start belongs to that day, so
        // no date is put in front.
        QCOMPARE(h.view.scheduleTimeText(list[2], QDate(2024, 6, 14)), QStringLiteral("22:00"));
        QCOMPARE(h.view.scheduleTimeText(list[0], saturday), QStringLiteral("15:00"));
        // Its box on the second day names it without a time that is not that day's.
        QCOMPARE(h.view.boxText(list[2], saturday), QStringLiteral("夜景"));
        QCOMPARE(h.view.boxText(list[2], QDate(2024, 6, 14)), QStringLiteral("22:00 夜景"));
        QCOMPARE(h.view.boxText(list[0], saturday), QStringLiteral("15:00 布展"));
    }

    void tappingADaySelectsItAndItsAgendaListsItsAppointments()
    {
        Harness h(CalendarViewType::Month, local(2024, 6, 3, 9),
            { appointment(local(2024, 6, 20, 9), local(2024, 6, 20, 10), "选片") });
        QRect agenda;
        // Nothing lies on the selected 3rd, so no agenda item may exist before the tap; the one
        // found afterwards must come from the new selection.
        for (const CalendarView::Item& item : h.view.items())
            QVERIFY(!item.inAgenda);
        QTest::mouseClick(&h.view, Qt::LeftButton, {}, h.view.cellRect(QDate(2024, 6, 20)).topLeft() + QPoint(40, 8));
        QCOMPARE(h.view.controller()->selectedDate().date(), QDate(2024, 6, 20));
        for (const CalendarView::Item& item : h.view.items())
            if (item.inAgenda)
                agenda = item.rect;
        QVERIFY(!agenda.isEmpty());
        // Drops whatever the selecting click recorded, so the count of one below speaks for the
        // agenda click alone.
        h.taps.clear();
        h.click(agenda);
        QCOMPARE(h.taps.size(), 1);
        QCOMPARE(h.taps.first().targetElement, CalendarElement::Appointment);
        QCOMPARE(h.taps.first().appointments.first().subject, QStringLiteral("选片"));
    }

    void aCalendarGivenNoDataSaysWhyInEveryView_data()
    {
        QTest::addColumn<CalendarViewType>("type");
        QTest::newRow("week") << CalendarViewType::Week;
        QTest::newRow("day") << CalendarViewType::Day;
        QTest::newRow("timeline week") << CalendarViewType::TimelineWeek;
    }
    void aCalendarGivenNoDataSaysWhyInEveryView()
    {
        QFETCH(CalendarViewType, type);
        // Built without the Harness, which hands every view a data source; this case needs one
        // with none.
        CalendarView view;
        view.resize(980, 720);
        view.setView(type);
        view.controller()->setDisplayDate(local(2024, 6, 12, 8));
        // Sets the text and paints in one step, so each picture depends on its own argument. The
        // two calls in a comparison may be evaluated in either order without changing the result.
        auto shot = [&view](const QString& text) {
            view.setEmptyText(text);
            return view.grab().toImage();
        };
        // Nothing read: the text shows over the view (and nothing while it is empty).
        view.setDataSource(nullptr);
        QVERIFY(shot(QStringLiteral("网络异常，请稍后重试")) != shot(QString()));
        // Read, with no appointment: an empty week is only empty.
        view.setDataSource(std::make_shared<CalendarDataSource>());
        QCOMPARE(shot(QStringLiteral("暂无日程")), shot(QString()));
    }

    void timelinesHaveOneRowPerResourceInTheSourcesOrder()
    {
        // The ids are deliberately out of order, 2, 1, 3: rows sorted by id would put "甲" first.
        // In source order it is row 1, and "丙" is row 2.
        const QList<CalendarResource> resources { { "乙", 2, {}, Qt::blue }, { "甲", 1, {}, Qt::red },
            { "丙", 3, {}, Qt::green } };
        Harness h(CalendarViewType::TimelineWeek, local(2024, 6, 12, 8),
            { appointment(local(2024, 6, 12, 9), local(2024, 6, 12, 10), "甲的", 1),
                appointment(local(2024, 6, 12, 9), local(2024, 6, 12, 10), "丙的", 3) },
            resources);
        QList<QString> drawnNames;
        h.view.setResourceHeaderBuilder(
            [&drawnNames](QPainter&, const QRect&, const CalendarResource& r) { drawnNames << r.displayName; });
        // The builder runs while the view paints, and grab() forces that paint at once. The names
        // are compared before the click, since a further paint would append them again.
        h.view.grab();
        QCOMPARE(drawnNames, (QList<QString> { "乙", "甲", "丙" }));
        QCOMPARE(h.view.resourceHeaderRect(0).width(), 75);
        const QRect row1 = h.view.resourceHeaderRect(1);
        const QRect row2 = h.view.resourceHeaderRect(2);
        QVERIFY(row1.top() < row2.top());
        const QRect first = h.view.appointmentRects(0).first();
        const QRect second = h.view.appointmentRects(1).first();
        QVERIFY(first.top() >= row1.top() && first.bottom() <= row1.bottom());
        QVERIFY(second.top() >= row2.top() && second.bottom() <= row2.bottom());
        h.click(first);
        // The first appointment carries resource id 1, so a click in its row must report "甲"
        // although that resource stands second in the source.
        QCOMPARE(h.taps.last().resource->displayName, QStringLiteral("甲"));
    }

    void placementFollowsTheWallClockOnADaylightSavingDay()
    {
        // Has to come before the Harness line, whose times are resolved as they are built; in
        // Shanghai this day has no gap and the case would show nothing.
        useZone("Europe/Berlin");
        // Clocks go from 02:00 to 03:00 on this day; 01:00 to 04:00 is drawn
        // from the 1:00 line to the 4:00 line.
        Harness h(CalendarViewType::Day, local(2024, 3, 31, 0),
            { appointment(local(2024, 3, 31, 1), local(2024, 3, 31, 4), "跨夏令时") });
        const int slot = h.view.settings().timeIntervalHeight;
        const QRect box = h.view.appointmentRects(0).first();
        // Only two hours pass between 01:00 and 04:00 here, yet three slots are covered. The added
        // 1 accounts for the pixel the box leaves free: at 48 pixels an hour it is 143 high
        // against 144.
        QCOMPARE(box.height() + 1, 3 * slot);
        QRect oneOClock;
        for (const CalendarView::Item& item : h.view.items())
            if (item.element == CalendarElement::CalendarCell && item.time.time() == QTime(1, 0))
                oneOClock = item.rect;
        QCOMPARE(box.top(), oneOClock.top());
    }

    void firstDisplayIsTodayAtQuarterToNine()
    {
        // A bare view, because the Harness would overwrite the very defaults under test: date,
        // layout and scroll position.
        CalendarView view;
        view.resize(900, 600);
        QCOMPARE(view.controller()->displayDate(), QDateTime(QDate::currentDate(), QTime(8, 45), Qt::LocalTime));
        QCOMPARE(view.view(), CalendarViewType::Week);
        // At 48 pixels an hour this is 384 + 36 = 420. Multiplying before dividing by 60 keeps the
        // integer arithmetic from losing the quarter hours.
        QCOMPARE(
            view.scrollOffset(), 8 * view.settings().timeIntervalHeight + 45 * view.settings().timeIntervalHeight / 60);
        QCOMPARE(view.settings().timeFormat, QStringLiteral("H:mm"));
        QVERIFY(!view.settings().allowDragAndDrop && !view.settings().allowAppointmentResize);
    }

    void navigationStopsAtTheEndsOfTheRange_data()
    {
        QTest::addColumn<QDate>("display");
        QTest::addColumn<bool>("forward");
        // A week on from 30 December 9999 would be 6 January 10000, and a week back from 3 January
        // of year 1 falls before that year. Both steps lead out of the range.
        QTest::newRow("last day") << QDate(9999, 12, 30) << true;
        QTest::newRow("first day") << QDate(1, 1, 3) << false;
    }
    void navigationStopsAtTheEndsOfTheRange()
    {
        QFETCH(QDate, display);
        QFETCH(bool, forward);
        Harness h(CalendarViewType::Week, QDateTime(display, QTime(9, 0), Qt::LocalTime));
        h.click(forward ? h.view.nextButtonRect() : h.view.previousButtonRect());
        // The date must stay as it was: a step that does not fit is refused whole, not shortened
        // to the last or first possible day.
        QCOMPARE(h.view.controller()->displayDate().date(), display);
        // Within the range it moves by the layout's period.
        h.click(forward ? h.view.previousButtonRect() : h.view.nextButtonRect());
        // The opposite button still works at the edge and moves seven days: to 23 December 9999,
        // or to 10 January of year 1.
        QCOMPARE(h.view.controller()->displayDate().date(), display.addDays(forward ? -7 : 7));
    }
};

// The class is declared in a source file and uses Q_OBJECT, so the moc output has to be included
// below it; without that the meta-object code would be missing at link time.
KOLVANE_TEST_CLASS(TestCalendarView)
#include "test_calendar_view.moc"
