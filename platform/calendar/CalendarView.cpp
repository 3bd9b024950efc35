/*
 * Lays out and paints a scrollable calendar as a Qt widget and turns clicks on it into tap
 * details. The source, the settings, the controller's view and date, and two scroll offsets are
 * turned by items() into a flat list of rectangles. paintEvent draws that list from first to last
 * and mousePressEvent searches it from last to first, so what is seen on top is what gets hit. The
 * controller holds view type, display date and selection, and its signals make the widget scroll
 * and repaint. Scroll limits derive from the same sizes, so clampScroll has to follow a change of
 * source, size or offset.
 */
#include "platform/calendar/CalendarView.h"

#include "platform/views/ResourceIcons.h"
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace kolvane::calendar {

namespace {
// Apart from this minute count, these are fixed pixel sizes. Layout, scroll limits and painting
// read the same constants, so a row height changed here stays consistent between them.
constexpr int DayMinutes = 24 * 60;
constexpr int MonthWeekdayRow = 28;
constexpr int MonthDayLabel = 22;
constexpr int MonthAppointmentRow = 18;
constexpr int AgendaRow = 44;
constexpr int ScheduleDateRow = 30;
constexpr int ScheduleRow = 40;
constexpr int ArrowSize = 28;
// Lower bound for the length of a box along the time axis. The layouts convert it into minutes as
// well, so that lanes are assigned for the size a box is drawn at.
constexpr int MinimumBoxPixels = 16;

// The part of an appointment that falls on one local date, in wall-clock
// minutes of that date.
struct Segment {
    // Counted from midnight, 0 to 1440, with `to` exclusive: 22:00 until the end of the day is
    // 1320 to 1440.
    int from = 0;
    int to = 0;
};

// Seconds are dropped, so 10:30:59 counts as 630. Two times within one minute therefore compare
// equal.
int minuteOf(const QTime& t) { return t.hour() * 60 + t.minute(); }

// The one test for whether an appointment belongs to a date; the layouts, the schedule's date list
// and the scroll limits go through it, so they agree on what is listed. An appointment without a
// valid start is on no date. The minimum length is used just where the minutes leave nothing to
// show: 10:00 to 10:05 stays five minutes long here, and the layouts widen it.
std::optional<Segment> segmentOn(const CalendarAppointment& a, const QDate& date, int minimumMinutes)
{
    // Dates are compared in local time, so an appointment stored in another zone lands on the day
    // the user's clock shows.
    const QDateTime start = a.startTime.toLocalTime();
    const QDateTime end = a.endTime.toLocalTime();
    if (!start.isValid() || !date.isValid())
        return std::nullopt;
    const QDate startDate = start.date();
    if (a.isAllDay) {
        // For an all-day appointment the end date counts as covered whatever its time of day. A
        // missing or earlier end leaves just the start date.
        const QDate last = end.isValid() && end.date() > startDate ? end.date() : startDate;
        if (date < startDate || date > last)
            return std::nullopt;
        return Segment { 0, DayMinutes };
    }
    const int startMinute = minuteOf(start.time());
    // Not ending after its start: shown at its start, never dropped.
    if (!end.isValid() || end <= start) {
        if (date != startDate)
            return std::nullopt;
        // Moved back from midnight so that the minimum length still fits the day: a start at 23:50
        // (1430) with a minimum of 30 becomes 1410 to 1440.
        const int from = std::min(startMinute, DayMinutes - minimumMinutes);
        return Segment { from, from + minimumMinutes };
    }
    const QDate endDate = end.date();
    if (date < startDate || date > endDate)
        return std::nullopt;
    // A middle day is covered in full. From 22:00 to 02:00 gives 1320 to 1440 on the first date
    // and 0 to 120 on the second.
    const int from = date == startDate ? startMinute : 0;
    int to = date == endDate ? minuteOf(end.time()) : DayMinutes;
    if (to <= from) {
        // Ends at midnight: nothing of it lies on the later date.
        if (date == endDate && date != startDate)
            return std::nullopt;
        // Reached when start and end share a date but whole minutes leave no length, as with
        // 10:00:10 to 10:00:50. The minimum makes it visible, cut at midnight.
        to = std::min(from + minimumMinutes, DayMinutes);
    }
    return Segment { from, to };
}

// The appointments found on one date, in the order they begin: one that began
// the evening before comes first, and two that begin together keep the
// source's order, whatever order the source lists them in.
QList<int> coveringByStart(const QList<CalendarAppointment>& all, const QDate& date, int minimumMinutes)
{
    // Holds indices into the source's list, not appointments. Items carry the same indices, so
    // they mean something just as long as the source stays the same.
    QList<int> covering;
    for (int a = 0; a < all.size(); ++a)
        if (segmentOn(all[a], date, minimumMinutes))
            covering << a;
    // The sort has to be stable to keep the source's order for equal starts. Invalid starts cannot
    // reach the comparison, because segmentOn has already refused them.
    std::stable_sort(covering.begin(), covering.end(),
        [&](int a, int b) { return all[a].startTime.toLocalTime() < all[b].startTime.toLocalTime(); });
    return covering;
}

// Side by side: each box gets a lane, and every box of a cluster of
// overlapping boxes shares the cluster's lane count.
struct Placed {
    // Position in the source's list. assignLanes reorders the boxes, so this is what leads back to
    // the appointment.
    int index = 0;
    // The span that lanes are worked out from, already widened to the minimum box length. On a
    // timeline it counts minutes from the first visible date, so it can run far past 1440.
    qint64 from = 0;
    qint64 to = 0;
    int lane = 0;
    int lanes = 1;
    // Filled in by the timeline, where boxes of several dates share one list; the time columns
    // place one date at a time and leave it unset.
    QDate date;
    // The true minutes within the date, before any widening. The timeline draws from these rather
    // than from the lane span.
    Segment segment;
};

// Sweeps the boxes by start and puts each into the first lane that is free again. Take 540–660,
// 570–600 and 600–630: the first gets lane 0, the second lane 1, and the third reuses lane 1
// because that ends at 600. All three overlap through the first box, so each ends up with a lane
// count of 2. The vector is left sorted, not in its original order.
void assignLanes(std::vector<Placed>& boxes)
{
    std::stable_sort(boxes.begin(), boxes.end(), [](const Placed& a, const Placed& b) {
        // With equal starts the longer box goes first and so takes the lane further left.
        return a.from != b.from ? a.from < b.from : (a.to - a.from) > (b.to - b.from);
    });
    // For the current cluster, the end of the last box put into each lane; its size is the number
    // of lanes used so far.
    std::vector<qint64> laneEnds;
    size_t clusterStart = 0;
    qint64 clusterEnd = std::numeric_limits<qint64>::min();
    // The lane count is known just when a cluster is complete, so it is written back to the
    // cluster's boxes here. That must happen before laneEnds is cleared.
    const auto close = [&](size_t upTo) {
        for (size_t i = clusterStart; i < upTo; ++i)
            boxes[i].lanes = int(std::max<size_t>(1, laneEnds.size()));
        laneEnds.clear();
        clusterStart = upTo;
    };
    for (size_t i = 0; i < boxes.size(); ++i) {
        // The end is exclusive: a box that starts exactly where the cluster ends opens a new
        // cluster and can use the full width. This relies on the boxes being sorted by start.
        if (i > 0 && boxes[i].from >= clusterEnd)
            close(i);
        size_t lane = 0;
        // A lane that ends exactly at this box's start counts as free.
        while (lane < laneEnds.size() && laneEnds[lane] > boxes[i].from)
            ++lane;
        if (lane == laneEnds.size())
            laneEnds.push_back(boxes[i].to);
        else
            laneEnds[lane] = boxes[i].to;
        boxes[i].lane = int(lane);
        // The furthest end so far, not the last one: a long early box keeps the cluster open after
        // shorter ones beside it have ended. The first box of a cluster starts the value afresh.
        clusterEnd = i == clusterStart ? boxes[i].to : std::max(clusterEnd, boxes[i].to);
    }
    // The last cluster has no following box to close it.
    close(boxes.size());
}

// Gives the weekday names in this locale whatever the system language is.
QLocale chinese() { return QLocale(QLocale::Chinese, QLocale::China); }

// Relative luminance as the web's contrast rules define it: lightness alone
// rates saturated yellows and ambers as mid-dark, and white on them hardly reads.
double luminance(const QColor& colour)
{
    // Undoes the sRGB curve for one channel, because the weights below apply to linear light.
    const auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const QColor rgb = colour.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

double contrast(const QColor& a, const QColor& b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Near-black or white, whichever stands out more from the fill.
QColor readableOn(const QColor& fill)
{
    // For an amber fill of 255, 193, 7 the luminance is about 0.59: white reaches a contrast of
    // about 1.6 and this near-black about 11, so the dark text is chosen. A tie also goes to dark.
    const QColor dark(0x14, 0x14, 0x14);
    const QColor light(0xff, 0xff, 0xff);
    return contrast(fill, dark) >= contrast(fill, light) ? dark : light;
}

// A box cut by an edge of the visible area keeps at least `least` pixels
// across that edge (never more than the whole box), pinned to the edge: an
// appointment that began above the first shown hour reads as a labelled box
// at the top instead of a sliver whose label spills over the day headers.
QRect visiblePart(const QRect& full, const QRect& area, int least, Qt::Orientation across)
{
    // Say the area starts at y 100 and a box 64 pixels tall starts at 40: 4 pixels remain visible.
    // With a `least` of 20 the bottom moves to 119, which makes the part 20 pixels tall from the
    // area's edge.
    QRect part = full.intersected(area);
    // Entirely outside stays empty, so the callers can drop the box instead of seeing it pinned to
    // an edge.
    if (part.isEmpty())
        return part;
    if (across == Qt::Vertical) {
        // A box that is smaller than `least` by itself is not enlarged, merely kept whole.
        const int want = std::min(least, full.height());
        if (part.height() < want && full.top() < area.top())
            part.setBottom(std::min(area.bottom(), part.top() + want - 1));
        else if (part.height() < want && full.bottom() > area.bottom())
            part.setTop(std::max(area.top(), part.bottom() - want + 1));
    } else {
        // The same rule from left to right, used for timeline boxes cut by the resource panel or
        // the right edge.
        const int want = std::min(least, full.width());
        if (part.width() < want && full.left() < area.left())
            part.setRight(std::min(area.right(), part.left() + want - 1));
        else if (part.width() < want && full.right() > area.right())
            part.setLeft(std::max(area.left(), part.right() - want + 1));
    }
    return part;
}

// Qt counts Monday as 1 and Sunday as 7, so a Sunday goes back six days and a Monday stays where
// it is.
QDate mondayOf(const QDate& d) { return d.addDays(1 - d.dayOfWeek()); }
} // namespace

// Leaves the view usable before anything is supplied: an empty source, a controller of its own and
// a default resource header exist from the start, so the other methods use them without null
// checks.
CalendarView::CalendarView(CalendarSettings settings, QWidget* parent)
    : QWidget(parent)
    , m_settings(std::move(settings))
    , m_source(std::make_shared<CalendarDataSource>())
{
    // Without a strong focus policy neither a click nor Tab would give the widget the keyboard,
    // and keyPressEvent would not be reached.
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(420, 360);
    // This value is also what displayDate() falls back to, so it must be valid before the
    // controller is attached.
    if (!m_settings.initialDisplayDate.isValid())
        m_settings.initialDisplayDate = QDateTime(QDate::currentDate(), QTime(8, 45), Qt::LocalTime);
    // A child of the widget, so it lives as long as the view and can step in whenever
    // setController receives null.
    m_ownController = new CalendarController(this);
    m_ownController->setDisplayDate(m_settings.initialDisplayDate);
    m_ownController->setSelectedDate(m_settings.initialDisplayDate);
    // Comes after both dates are set, since attaching scrolls to the display date at once.
    setController(m_ownController);
    m_resourceHeader = [](QPainter& p, const QRect& r, const CalendarResource& resource) {
        p.drawText(r.adjusted(4, 0, -4, 0), Qt::AlignCenter | Qt::TextWordWrap, resource.displayName);
    };
}

// Switches the view to another controller, or back to its own one for null. The previous
// controller is disconnected but not deleted.
void CalendarView::setController(CalendarController* controller)
{
    // Also removes the lambda connections, as they were made with this widget as their context.
    // Left in place, the old controller would go on scrolling the view.
    if (m_controller)
        disconnect(m_controller, nullptr, this, nullptr);
    m_controller = controller ? controller : m_ownController;
    // Done before connecting, so that filling in the missing date does not call back into this
    // view.
    if (!m_controller->displayDate().isValid())
        m_controller->setDisplayDate(m_settings.initialDisplayDate);
    connect(m_controller, &CalendarController::viewChanged, this, [this] {
        scrollToDisplayDate();
        update();
    });
    connect(m_controller, &CalendarController::displayDateChanged, this, [this] {
        scrollToDisplayDate();
        update();
    });
    // A new selection repaints without scrolling; otherwise tapping a cell would make the view
    // jump back to the display date.
    connect(m_controller, &CalendarController::selectedDateChanged, this, qOverload<>(&QWidget::update));
    scrollToDisplayDate();
    update();
}

// The view type lives in the controller alone. Its viewChanged signal brings back the scroll and
// repaint.
void CalendarView::setView(CalendarViewType view) { m_controller->setView(view); }

CalendarViewType CalendarView::view() const { return m_controller->view(); }

// Replaces the data and keeps the scroll position as far as the new content allows. Null is
// replaced by an empty source, so m_source can be used without a check.
void CalendarView::setDataSource(std::shared_ptr<const CalendarDataSource> source)
{
    // Has to be read before the pointer is moved from below. It lets paintEvent tell an absent
    // source from one that has no appointments.
    m_sourceGiven = source != nullptr;
    m_source = source ? std::move(source) : std::make_shared<CalendarDataSource>();
    // Needs the new source in place, because both limits depend on its resources and appointments.
    clampScroll();
    update();
}

// A null builder is ignored and the current one stays, since paintEvent calls m_resourceHeader
// without testing it.
void CalendarView::setResourceHeaderBuilder(ResourceHeaderBuilder builder)
{
    if (builder)
        m_resourceHeader = std::move(builder);
    update();
}

// The controller may hold an invalid date at any time; the initial date then takes its place. The
// controller's date is converted to local time because the layout works in wall-clock minutes.
QDateTime CalendarView::displayDate() const
{
    const QDateTime d = m_controller->displayDate();
    return d.isValid() ? d.toLocalTime() : m_settings.initialDisplayDate;
}

QRect CalendarView::headerRect() const { return QRect(0, 0, width(), m_settings.headerHeight); }

// Measures the header text in the font that paintEvent uses for it, 1.25 times the size and bold.
// The two must change together, or the arrows placed after this rectangle would overlap the text
// or drift from it.
QRect CalendarView::headerDateRect() const
{
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() * 1.25);
    f.setBold(true);
    const int w = QFontMetrics(f).horizontalAdvance(headerText()) + 4;
    return QRect(12, 0, w, m_settings.headerHeight);
}

// Placed after the date text, so the arrows move when the text changes length. Painting and hit
// testing both ask for this rectangle.
QRect CalendarView::previousButtonRect() const
{
    const QRect date = headerDateRect();
    return QRect(date.right() + 10, (m_settings.headerHeight - ArrowSize) / 2, ArrowSize, ArrowSize);
}

QRect CalendarView::nextButtonRect() const { return previousButtonRect().translated(ArrowSize + 4, 0); }

// The dates the current view covers, in the order of its columns or cells. The list can be shorter
// than the period, or empty, once dates outside the allowed range are removed.
QList<QDate> CalendarView::visibleDates() const
{
    const QDate d = displayDate().date();
    QList<QDate> dates;
    // nonWorkingDays holds Qt weekday numbers, Monday being 1: with 6 and 7 in it, Monday to
    // Friday remain.
    const auto workDays = [&](const QDate& monday) {
        for (int i = 0; i < 7; ++i)
            if (!m_settings.nonWorkingDays.contains(i + 1))
                dates << monday.addDays(i);
    };
    switch (view()) {
    case CalendarViewType::Day:
    case CalendarViewType::TimelineDay:
        dates << d;
        break;
    case CalendarViewType::Week:
    case CalendarViewType::TimelineWeek:
        for (int i = 0; i < 7; ++i)
            dates << mondayOf(d).addDays(i);
        break;
    case CalendarViewType::WorkWeek:
    case CalendarViewType::TimelineWorkWeek:
        workDays(mondayOf(d));
        break;
    case CalendarViewType::Month: {
        // The grid starts on the Monday of the week that contains the 1st. If the 1st is a
        // Thursday, the first three cells belong to the month before.
        const QDate first = mondayOf(QDate(d.year(), d.month(), 1));
        for (int i = 0; i < 7 * m_settings.monthNumberOfWeeks; ++i)
            dates << first.addDays(i);
        break;
    }
    case CalendarViewType::TimelineMonth:
        for (int i = 0; i < d.daysInMonth(); ++i)
            dates << QDate(d.year(), d.month(), 1).addDays(i);
        break;
    case CalendarViewType::Schedule:
        // Here the dates come from the appointments, not from the display date, which merely
        // decides where the list is scrolled to.
        dates = scheduleDates();
        break;
    }
    dates.removeIf([this](const QDate& x) { return !x.isValid() || x < m_settings.minDate || x > m_settings.maxDate; });
    return dates;
}

// The period as shown between the widget's left edge and the arrows. Its width decides where the
// arrows go, through headerDateRect.
QString CalendarView::headerText() const
{
    const QString format = m_settings.headerDateFormat;
    const QDate d = displayDate().date();
    switch (view()) {
    case CalendarViewType::Day:
    case CalendarViewType::TimelineDay:
    case CalendarViewType::Schedule:
        return d.toString(format);
    case CalendarViewType::Month:
    case CalendarViewType::TimelineMonth: {
        // Names the month itself, even where the grid also shows days of its neighbours.
        const QDate first(d.year(), d.month(), 1);
        return first.toString(format) + QStringLiteral(" - ") + first.addDays(d.daysInMonth() - 1).toString(format);
    }
    default: {
        const QList<QDate> dates = visibleDates();
        // All dates of the week may lie outside the allowed range; first() and last() must not be
        // called then.
        if (dates.isEmpty())
            return d.toString(format);
        return dates.first().toString(format) + QStringLiteral(" - ") + dates.last().toString(format);
    }
    }
}

// The area that scrolls, in widget coordinates: below the headers and to the right of the time
// ruler or the resource panel. Layouts place content at this rectangle's edge minus the scroll
// offset and clip it to the rectangle.
QRect CalendarView::bodyRect() const
{
    switch (view()) {
    case CalendarViewType::Day:
    case CalendarViewType::Week:
    case CalendarViewType::WorkWeek: {
        const int top = m_settings.headerHeight + m_settings.viewHeaderHeight;
        return QRect(m_settings.timeRulerWidth, top, width() - m_settings.timeRulerWidth, height() - top);
    }
    case CalendarViewType::Month: {
        const int top = m_settings.headerHeight + MonthWeekdayRow;
        return QRect(0, top, width(), height() - top);
    }
    case CalendarViewType::Schedule:
        return QRect(0, m_settings.headerHeight, width(), height() - m_settings.headerHeight);
    default: {
        const int top = m_settings.headerHeight + m_settings.viewHeaderHeight;
        return QRect(m_settings.resourcePanelWidth, top, width() - m_settings.resourcePanelWidth, height() - top);
    }
    }
}

// Just whole intervals count: 9 to 18 o'clock in steps of 50 minutes is 540 / 50 = 10 slots, and
// the last 40 minutes get none. The lower bounds guard against an interval of zero and an end hour
// that is not after the start hour, as callers rely on at least one slot.
int CalendarView::slotsPerDay() const
{
    const int minutes = (m_settings.endHour - m_settings.startHour) * 60;
    return std::max(1, minutes / std::max(1, m_settings.timeIntervalMinutes));
}

int CalendarView::dayExtent() const { return slotsPerDay() * m_settings.timeIntervalHeight; }

// A month timeline has one column a day with a width of its own; the other timelines multiply the
// shown slots by the slot width.
int CalendarView::timelineDayWidth() const
{
    return view() == CalendarViewType::TimelineMonth ? m_settings.timelineMonthDayWidth
                                                     : slotsPerDay() * m_settings.timelineIntervalWidth;
}

// Rows share the body's height until they would fall below the minimum; from there on they keep
// the minimum and scroll. With a body of 600 pixels, 4 resources get 150 each, while 20 would get
// 30 and are raised to the minimum if that is larger.
int CalendarView::timelineRowHeight() const
{
    // Without resources there is still one row, which then takes the appointments of the whole
    // source.
    const int rows = std::max<qsizetype>(1, m_source->resources().size());
    return std::max(m_settings.timelineRowMinimumHeight, bodyRect().height() / int(rows));
}

// The largest value for m_scroll, which is a vertical offset in the time columns and the schedule
// but a horizontal one in timelines. It is never negative.
int CalendarView::maxScroll() const
{
    const QRect body = bodyRect();
    switch (view()) {
    case CalendarViewType::Day:
    case CalendarViewType::Week:
    case CalendarViewType::WorkWeek:
        return std::max(0, dayExtent() - body.height());
    case CalendarViewType::Month:
        return 0;
    case CalendarViewType::Schedule: {
        int total = 0;
        // Adds up the same rows that scheduleItems lays out, with the same test for each date. If
        // the two differed, the list would stop short of its end or scroll past it.
        for (const QDate& d : scheduleDates()) {
            total += ScheduleDateRow;
            for (const CalendarAppointment& a : m_source->appointments())
                if (segmentOn(a, d, m_settings.minimumAppointmentMinutes))
                    total += ScheduleRow;
        }
        return std::max(0, total - body.height());
    }
    default:
        return std::max(0, int(visibleDates().size()) * timelineDayWidth() - body.width());
    }
}

// The vertical offset of the resource rows. It stays 0 while the rows fit the body.
int CalendarView::maxRowScroll() const
{
    if (!isTimeline(view()))
        return 0;
    const int rows = std::max<qsizetype>(1, m_source->resources().size());
    return std::max(0, rows * timelineRowHeight() - bodyRect().height());
}

// Brings both offsets back into range. Both limits are at least 0, which std::clamp needs for its
// bounds to be in order.
void CalendarView::clampScroll()
{
    m_scroll = std::clamp(m_scroll, 0, maxScroll());
    m_rowScroll = std::clamp(m_rowScroll, 0, maxRowScroll());
}

// Scrolls so that the given time lies at the start of the visible area, or as near to it as the
// limits allow. A time before the first shown hour gives a negative offset, which the clamp turns
// into 0.
void CalendarView::scrollToTime(const QTime& time)
{
    const int minutes = minuteOf(time) - m_settings.startHour * 60;
    if (isTimeline(view())) {
        const QList<QDate> dates = visibleDates();
        // indexOf gives -1 when the display date is not among the visible ones, such as a Saturday
        // in a work week; the first date is used then.
        const int index = std::max<qsizetype>(0, dates.indexOf(displayDate().date()));
        const int within = view() == CalendarViewType::TimelineMonth
            ? 0
            : minutes * m_settings.timelineIntervalWidth / std::max(1, m_settings.timeIntervalMinutes);
        m_scroll = index * timelineDayWidth() + within;
    } else {
        // Multiplied before dividing, as integer division would lose the fraction: 45 minutes past
        // the first hour, at 50 pixels for 60 minutes, is 45 * 50 / 60 = 37.
        m_scroll = minutes * m_settings.timeIntervalHeight / std::max(1, m_settings.timeIntervalMinutes);
    }
    clampScroll();
    update();
}

// Runs whenever the controller reports a new view or display date, and when a controller is
// attached. The callers repaint afterwards, since two of the branches return without doing so.
void CalendarView::scrollToDisplayDate()
{
    m_rowScroll = 0;
    if (view() == CalendarViewType::Schedule) {
        // The first listed date on or after the display date comes first.
        const QDate d = displayDate().date();
        // Adds the height of the date groups that come before the target. Two earlier dates with
        // one and three appointments give 2 * 30 + 4 * 40 = 220. If all dates are earlier, the
        // clamp stops at the end of the list.
        int y = 0;
        for (const QDate& date : scheduleDates()) {
            if (date >= d)
                break;
            y += ScheduleDateRow;
            for (const CalendarAppointment& a : m_source->appointments())
                if (segmentOn(a, date, m_settings.minimumAppointmentMinutes))
                    y += ScheduleRow;
        }
        m_scroll = y;
        clampScroll();
        return;
    }
    if (view() == CalendarViewType::Month) {
        m_scroll = 0;
        return;
    }
    scrollToTime(displayDate().time());
}

// Moves the display date by one period of the current view, forward for 1 and back for -1, and
// keeps the time of day. The controller's signal then does the scrolling and repainting.
void CalendarView::navigate(int direction)
{
    const QDateTime d = displayDate();
    QDateTime next;
    switch (view()) {
    case CalendarViewType::Day:
    case CalendarViewType::TimelineDay:
        next = d.addDays(direction);
        break;
    case CalendarViewType::Month:
    case CalendarViewType::TimelineMonth:
    case CalendarViewType::Schedule:
        // addMonths keeps the day where the target month has it and otherwise takes that month's
        // last day: one month after 31 January is the end of February.
        next = d.addMonths(direction);
        break;
    default:
        // Work weeks also move by seven days, so the weekday of the display date is kept.
        next = d.addDays(7 * direction);
        break;
    }
    // Navigation stops at the ends of the date range.
    if (!next.isValid() || next.date() < m_settings.minDate || next.date() > m_settings.maxDate)
        return;
    // A step that leaves the range was dropped above as a whole rather than shortened to the
    // limit.
    m_controller->setDisplayDate(next);
}

void CalendarView::goForward() { navigate(1); }

void CalendarView::goBackward() { navigate(-1); }

// Built anew on each call and not cached, so nothing has to be invalidated. The order matters:
// cells come before the appointments that lie on them, for painting as well as for hit testing.
// Appointments are given as indices into the current source.
QList<CalendarView::Item> CalendarView::items() const
{
    switch (view()) {
    case CalendarViewType::Day:
    case CalendarViewType::Week:
    case CalendarViewType::WorkWeek:
        return timedItems();
    case CalendarViewType::Month:
        return monthItems();
    case CalendarViewType::Schedule:
        return scheduleItems();
    default:
        return timelineItems();
    }
}

// Lays out the day and week views: a header for each date, then the slot cells, then the
// appointments split into lanes within their column.
QList<CalendarView::Item> CalendarView::timedItems() const
{
    QList<Item> out;
    const QList<QDate> dates = visibleDates();
    if (dates.isEmpty())
        return out;
    const QRect body = bodyRect();
    const int columns = int(dates.size());
    // Each edge is computed from the full width, which spreads the rounding: 1000 pixels in seven
    // columns gives edges at 142 and 285, and the last column ends exactly at 1000.
    const auto columnX = [&](int i) { return body.left() + i * body.width() / columns; };
    const int interval = std::max(1, m_settings.timeIntervalMinutes);
    const int startMinute = m_settings.startHour * 60;
    // Minutes before the first shown hour land above the body; the clipping below removes or
    // shortens what is drawn there.
    const auto yOf = [&](int minute) {
        return body.top() - m_scroll + (minute - startMinute) * m_settings.timeIntervalHeight / interval;
    };
    for (int i = 0; i < columns; ++i) {
        Item header;
        header.element = CalendarElement::ViewHeader;
        header.rect
            = QRect(columnX(i), m_settings.headerHeight, columnX(i + 1) - columnX(i), m_settings.viewHeaderHeight);
        header.date = dates[i];
        header.time = QDateTime(dates[i], QTime(0, 0), Qt::LocalTime);
        out << header;
    }
    for (int i = 0; i < columns; ++i) {
        for (int slot = 0; slot < slotsPerDay(); ++slot) {
            Item cell;
            cell.element = CalendarElement::CalendarCell;
            const int minute = startMinute + slot * interval;
            // Clipped to the body, so a cell scrolled under the headers is neither painted over
            // them nor hit through them.
            cell.rect = QRect(columnX(i), yOf(minute), columnX(i + 1) - columnX(i), m_settings.timeIntervalHeight)
                            .intersected(body);
            if (cell.rect.isEmpty())
                continue;
            cell.date = dates[i];
            cell.time = QDateTime(dates[i], QTime(minute / 60, minute % 60), Qt::LocalTime);
            out << cell;
        }
    }
    const QList<CalendarAppointment>& all = m_source->appointments();
    // The larger of the configured minimum and the minutes that 16 pixels stand for. At 40 pixels
    // for 60 minutes that is 16 * 60 / 40 = 24 minutes, which overrides a setting of 15.
    const int minimumMinutes = std::max(
        m_settings.minimumAppointmentMinutes, MinimumBoxPixels * interval / std::max(1, m_settings.timeIntervalHeight));
    for (int i = 0; i < columns; ++i) {
        std::vector<Placed> boxes;
        for (int a = 0; a < all.size(); ++a) {
            const std::optional<Segment> s = segmentOn(all[a], dates[i], m_settings.minimumAppointmentMinutes);
            if (!s)
                continue;
            Placed p;
            p.index = a;
            p.from = s->from;
            // The widened end is used for the lanes and for the drawn height alike. Under a
            // 24-minute minimum, 9:00–9:05 reaches to 9:24, so one that starts at 9:10 is put
            // beside it instead of being covered.
            p.to = std::max<qint64>(s->to, s->from + minimumMinutes);
            p.segment = *s;
            boxes.push_back(p);
        }
        assignLanes(boxes);
        const int left = columnX(i) + 1;
        // Narrower than the column, so that a strip of the cell stays free on the right and can
        // still be tapped.
        const int width = columnX(i + 1) - columnX(i) - 4;
        for (const Placed& p : boxes) {
            Item item;
            item.element = CalendarElement::Appointment;
            const int x0 = left + p.lane * width / p.lanes;
            const int x1 = left + (p.lane + 1) * width / p.lanes;
            // The last pixel in both directions is left out as a gap to the neighbouring lane and
            // to the box that follows.
            const QRect full(x0, yOf(int(p.from)), x1 - x0 - 1, yOf(int(p.to)) - yOf(int(p.from)) - 1);
            // A box cut by the top or bottom edge keeps room for one line of text.
            item.rect = visiblePart(full, body, fontMetrics().height() + 4, Qt::Vertical);
            if (item.rect.isEmpty())
                continue;
            item.date = dates[i];
            // The appointment's own start, even on a later date it continues into. A tap therefore
            // reports when it began, not the column it was hit in.
            item.time = all[p.index].startTime;
            item.appointments = { p.index };
            out << item;
        }
    }
    return out;
}

// Lays out the month grid, with as many appointment lines in a cell as fit and a "+N" region for
// the rest, and then the agenda rows of one day if the agenda is shown.
QList<CalendarView::Item> CalendarView::monthItems() const
{
    QList<Item> out;
    const QList<QDate> dates = visibleDates();
    const QRect body = bodyRect();
    const double gridShare = m_settings.showAgenda ? 1.0 - m_settings.agendaViewHeightFraction : 1.0;
    // paintEvent computes the line between grid and agenda with the same formula; both have to
    // change together.
    const int gridHeight = int(body.height() * gridShare);
    const int rows = std::max(1, m_settings.monthNumberOfWeeks);
    const QDate month = displayDate().date();
    const QList<CalendarAppointment>& all = m_source->appointments();
    for (int i = 0; i < dates.size(); ++i) {
        const int row = i / 7;
        const int column = i % 7;
        const QDate date = dates[i];
        const bool neighbour = date.month() != month.month() || date.year() != month.year();
        const int x0 = column * width() / 7;
        const int x1 = (column + 1) * width() / 7;
        const int y0 = body.top() + row * gridHeight / rows;
        const int y1 = body.top() + (row + 1) * gridHeight / rows;
        Item cell;
        cell.element = CalendarElement::CalendarCell;
        cell.rect = QRect(x0, y0, x1 - x0, y1 - y0);
        cell.date = date;
        cell.time = QDateTime(date, QTime(0, 0), Qt::LocalTime);
        out << cell;
        // The cell of a neighbouring month was already added and can be tapped; just its
        // appointments and "+N" are left out.
        if (neighbour && !m_settings.showTrailingAndLeadingDates)
            continue;

        const QList<int> covering = coveringByStart(all, date, m_settings.minimumAppointmentMinutes);
        const int limit = std::max(0, m_settings.monthAppointmentDisplayCount);
        const int total = int(covering.size());
        const int room = cell.rect.height() - MonthDayLabel - 2;
        // A small cell shows fewer lines rather than squeezing them below a
        // readable height; "+N" stands for what does not fit, on a line of
        // its own where there is one, else at the end of the last line.
        const int readable = fontMetrics().height() + 2;
        // At least one line, however low the cell is, so a day with appointments never looks
        // empty.
        const int fitting = std::max(1, room / readable);
        // With a room of 68 and a readable height of 17, four lines fit. Six appointments and a
        // limit of 3 show three, with "+3" on the fourth line. A limit of 5 shows four, and "+2"
        // shares the last of them.
        const int shown = std::min({ total, limit, fitting });
        const bool more = total > shown;
        const bool moreOwnLine = more && shown < fitting;
        const int lines = shown + (moreOwnLine ? 1 : 0);
        // No lines means no appointments on this date, and the test avoids dividing by zero.
        // Otherwise the lines share the room, but grow no taller than the normal row and shrink no
        // lower than the readable height.
        const int line
            = lines == 0 ? MonthAppointmentRow : std::max(readable, std::min(MonthAppointmentRow, room / lines));
        const int moreWidth = fontMetrics().horizontalAdvance(QStringLiteral("+%1").arg(total - shown)) + 8;
        for (int k = 0; k < shown; ++k) {
            Item item;
            item.element = CalendarElement::Appointment;
            item.rect = QRect(x0 + 2, y0 + MonthDayLabel + k * line, x1 - x0 - 4, line - 1);
            // The last box gives up the width of the "+N" beside it, so that the two do not
            // overlap and each can be tapped.
            if (more && !moreOwnLine && k == shown - 1)
                item.rect.setRight(item.rect.right() - moreWidth - 2);
            item.date = date;
            item.time = all[covering[k]].startTime;
            item.appointments = { covering[k] };
            out << item;
        }
        if (more) {
            Item region;
            region.element = CalendarElement::MoreAppointmentRegion;
            region.rect = moreOwnLine
                ? QRect(x0 + 2, y0 + MonthDayLabel + shown * line, x1 - x0 - 4, line - 1)
                : QRect(x1 - 2 - moreWidth, y0 + MonthDayLabel + (shown - 1) * line, moreWidth, line - 1);
            region.date = date;
            region.time = QDateTime(date, QTime(0, 0), Qt::LocalTime);
            // Carries all of the day's appointments, including those already shown in the cell, so
            // a tap can list the whole day. The number that is hidden is kept separately.
            region.appointments = covering;
            region.hidden = total - shown;
            out << region;
        }
    }
    if (m_settings.showAgenda) {
        QDateTime selected = m_controller->selectedDate();
        // The agenda follows the selected day; with no valid selection it shows the display date.
        const QDate day = selected.isValid() ? selected.toLocalTime().date() : displayDate().date();
        const QList<int> covering = coveringByStart(all, day, m_settings.minimumAppointmentMinutes);
        const QRect agenda(0, body.top() + gridHeight, width(), body.bottom() - (body.top() + gridHeight));
        for (int k = 0; k < covering.size(); ++k) {
            Item item;
            item.element = CalendarElement::Appointment;
            item.rect = QRect(8, agenda.top() + 6 + k * AgendaRow, width() - 16, AgendaRow - 6).intersected(agenda);
            // Later rows lie further down still, so nothing after the first one outside can be
            // visible.
            if (item.rect.isEmpty())
                break;
            item.date = day;
            item.time = all[covering[k]].startTime;
            item.appointments = { covering[k] };
            // Makes paintEvent draw the wide agenda row with both dates, and tells it that the
            // agenda is not empty.
            item.inAgenda = true;
            out << item;
        }
    }
    return out;
}

// Lays out time from left to right with one row for each resource: date headers, resource headers,
// cells, then appointments split into lanes within their row.
QList<CalendarView::Item> CalendarView::timelineItems() const
{
    QList<Item> out;
    const QList<QDate> dates = visibleDates();
    const QRect body = bodyRect();
    const int dayWidth = timelineDayWidth();
    const bool monthly = view() == CalendarViewType::TimelineMonth;
    const int interval = std::max(1, m_settings.timeIntervalMinutes);
    const int startMinute = m_settings.startHour * 60;
    // Turns a visible date's index and a minute into an x position. A month timeline spreads all
    // 1440 minutes over the day's column, while the others count from the first shown hour.
    const auto xOf = [&](int dateIndex, int minute) {
        const int within = monthly ? minute * dayWidth / DayMinutes
                                   : (minute - startMinute) * m_settings.timelineIntervalWidth / interval;
        return body.left() - m_scroll + dateIndex * dayWidth + within;
    };
    for (int i = 0; i < dates.size(); ++i) {
        Item header;
        header.element = CalendarElement::ViewHeader;
        header.rect = QRect(xOf(i, startMinute), m_settings.headerHeight, dayWidth,
            monthly ? m_settings.viewHeaderHeight : m_settings.viewHeaderHeight / 2)
                          .intersected(QRect(body.left(), 0, body.width(), height()));
        header.date = dates[i];
        header.time = QDateTime(dates[i], QTime(0, 0), Qt::LocalTime);
        if (!header.rect.isEmpty())
            out << header;
    }
    const QList<CalendarResource>& resources = m_source->resources();
    const int rows = std::max<qsizetype>(1, resources.size());
    const int rowHeight = timelineRowHeight();
    const auto rowTop = [&](int r) { return body.top() - m_rowScroll + r * rowHeight; };
    for (int r = 0; r < resources.size(); ++r) {
        Item header;
        header.element = CalendarElement::ResourceHeader;
        header.rect = QRect(0, rowTop(r), m_settings.resourcePanelWidth, rowHeight)
                          .intersected(QRect(0, body.top(), m_settings.resourcePanelWidth, body.height()));
        header.resource = r;
        if (!header.rect.isEmpty())
            out << header;
    }
    const int slotCount = monthly ? 1 : slotsPerDay();
    const int slotWidth = monthly ? dayWidth : m_settings.timelineIntervalWidth;
    for (int r = 0; r < rows; ++r) {
        for (int i = 0; i < dates.size(); ++i) {
            const int dayLeft = xOf(i, monthly ? 0 : startMinute);
            // Days wholly outside the body are skipped before their slots are looked at, since a
            // long timeline has many of them.
            if (dayLeft > body.right() || dayLeft + dayWidth < body.left())
                continue;
            for (int slot = 0; slot < slotCount; ++slot) {
                Item cell;
                cell.element = CalendarElement::CalendarCell;
                cell.rect = QRect(dayLeft + slot * slotWidth, rowTop(r), slotWidth, rowHeight).intersected(body);
                if (cell.rect.isEmpty())
                    continue;
                const int minute = monthly ? 0 : startMinute + slot * interval;
                cell.date = dates[i];
                cell.time = QDateTime(dates[i], QTime(minute / 60, minute % 60), Qt::LocalTime);
                // With no resources the row number means nothing; -1 makes tap() leave the
                // resource unset.
                cell.resource = resources.isEmpty() ? -1 : r;
                out << cell;
            }
        }
    }
    const QList<CalendarAppointment>& all = m_source->appointments();
    // The minutes that 16 pixels stand for at this scale. In a month timeline with 120 pixels a
    // day that is 16 * 1440 / 120 = 192.
    const int minimumMinutes = monthly
        ? std::max(m_settings.minimumAppointmentMinutes, MinimumBoxPixels * DayMinutes / dayWidth)
        : std::max(m_settings.minimumAppointmentMinutes,
            MinimumBoxPixels * interval / std::max(1, m_settings.timelineIntervalWidth));
    for (int r = 0; r < rows; ++r) {
        std::vector<Placed> boxes;
        for (int a = 0; a < all.size(); ++a) {
            // An appointment with several resource ids gets a box in each of their rows, and one
            // that names none of the resources gets no box. Without resources this test is skipped
            // and the single row takes them all.
            if (!resources.isEmpty() && !all[a].resourceIds.contains(resources[r].id))
                continue;
            for (int i = 0; i < dates.size(); ++i) {
                const std::optional<Segment> s = segmentOn(all[a], dates[i], m_settings.minimumAppointmentMinutes);
                if (!s)
                    continue;
                Placed p;
                p.index = a;
                // Puts all dates on one continuous minute axis: 9:30 on the third visible date is
                // 2 * 1440 + 570 = 3450. One call to assignLanes can then handle the whole row.
                p.from = qint64(i) * DayMinutes + s->from;
                p.to = qint64(i) * DayMinutes + std::max(s->to, s->from + minimumMinutes);
                p.date = dates[i];
                p.segment = *s;
                boxes.push_back(p);
            }
        }
        assignLanes(boxes);
        for (const Placed& p : boxes) {
            // The lanes have reordered the boxes, so the column is looked up again by date.
            const int i = int(dates.indexOf(p.date));
            const int x0 = xOf(i, p.segment.from);
            // The pixel form of the minimum that widened the lane span above, so a short
            // appointment is drawn about as long as the space reserved for it.
            const int x1 = std::max(xOf(i, std::max<int>(p.segment.to, p.segment.from)), x0 + MinimumBoxPixels);
            // A row of 80 pixels with three lanes gives (80 - 8) / 3 = 24 a lane, of which the box
            // uses 22. The 8 pixels are the margin above and below.
            const int laneHeight = (rowHeight - 8) / p.lanes;
            Item item;
            item.element = CalendarElement::Appointment;
            // Cut by the left or right edge, a box keeps about the width of four digits so that
            // some of its label stays readable.
            item.rect = visiblePart(QRect(x0 + 1, rowTop(r) + 4 + p.lane * laneHeight, x1 - x0 - 2, laneHeight - 2),
                body, fontMetrics().horizontalAdvance(QStringLiteral("0000")), Qt::Horizontal);
            if (item.rect.isEmpty())
                continue;
            item.date = p.date;
            item.time = all[p.index].startTime;
            item.appointments = { p.index };
            item.resource = resources.isEmpty() ? -1 : r;
            out << item;
        }
    }
    return out;
}

// The dates that have at least one appointment, ascending and without repeats. The scroll limit,
// the scroll target and the layout of the schedule all walk this list.
QList<QDate> CalendarView::scheduleDates() const
{
    QList<QDate> dates;
    for (const CalendarAppointment& a : m_source->appointments()) {
        const QDateTime start = a.startTime.toLocalTime();
        if (!start.isValid())
            continue;
        const QDateTime end = a.endTime.toLocalTime();
        // An end that is missing or not after the start leaves just the start date, which matches
        // how segmentOn treats such an appointment.
        const QDate last = end.isValid() && end > start ? end.date() : start.date();
        // A year at most per appointment: a wrong end must not list centuries.
        for (QDate d = start.date(); d <= last && d <= start.date().addDays(366); d = d.addDays(1))
            if (segmentOn(a, d, m_settings.minimumAppointmentMinutes))
                dates << d;
    }
    // std::unique removes just adjacent repeats, so the sort has to come first.
    std::sort(dates.begin(), dates.end());
    dates.erase(std::unique(dates.begin(), dates.end()), dates.end());
    return dates;
}

QList<CalendarView::Item> CalendarView::scheduleItems() const
{
    QList<Item> out;
    const QRect body = bodyRect();
    const QList<CalendarAppointment>& all = m_source->appointments();
    // Runs on over rows outside the body too, because the position of each later row depends on
    // the heights before it. The steps must match those in maxScroll and scrollToDisplayDate.
    int y = body.top() - m_scroll;
    for (const QDate& date : scheduleDates()) {
        Item header;
        header.element = CalendarElement::ViewHeader;
        header.rect = QRect(0, y, width(), ScheduleDateRow).intersected(body);
        header.date = date;
        header.time = QDateTime(date, QTime(0, 0), Qt::LocalTime);
        if (!header.rect.isEmpty())
            out << header;
        y += ScheduleDateRow;
        const QList<int> covering = coveringByStart(all, date, m_settings.minimumAppointmentMinutes);
        for (int index : covering) {
            Item item;
            item.element = CalendarElement::Appointment;
            // The 96 pixels on the left are for the time text, which paintEvent draws beside the
            // box from x 12 to 92.
            item.rect = QRect(96, y + 3, width() - 108, ScheduleRow - 6).intersected(body);
            item.date = date;
            item.time = all[index].startTime;
            item.appointments = { index };
            if (!item.rect.isEmpty())
                out << item;
            y += ScheduleRow;
        }
    }
    return out;
}

// The text to the left of a schedule row. For an appointment begun on another date the format ends
// its date part with a line break, so the time stands on a second line.
QString CalendarView::scheduleTimeText(const CalendarAppointment& a, const QDate& date) const
{
    if (a.isAllDay)
        return QStringLiteral("全天");
    const QDateTime start = a.startTime.toLocalTime();
    // Under a later date's heading a bare "22:00" would read as that evening,
    // after the rows below it: the start carries its own date there.
    if (start.date().isValid() && start.date() != date)
        return start.toString(QStringLiteral("M月d日\n")) + start.toString(m_settings.timeFormat);
    return start.toString(m_settings.timeFormat);
}

// One rectangle for each visible box of the appointment: it can have several, for its dates, its
// resource rows and the agenda. The rectangles are cut to the visible area, and the list is empty
// when nothing of it is in view.
QList<QRect> CalendarView::appointmentRects(int index) const
{
    QList<QRect> rects;
    for (const Item& item : items())
        if (item.element == CalendarElement::Appointment && item.appointments.value(0, -1) == index)
            rects << item.rect;
    return rects;
}

// The first match wins: in a month that is the day's cell, in the time columns the topmost visible
// slot of the date, in a timeline the leftmost one in the first visible row. Empty if the date is
// not in view.
QRect CalendarView::cellRect(const QDate& date) const
{
    for (const Item& item : items())
        if (item.element == CalendarElement::CalendarCell && item.date == date)
            return item.rect;
    return {};
}

QRect CalendarView::moreRegionRect(const QDate& date) const
{
    for (const Item& item : items())
        if (item.element == CalendarElement::MoreAppointmentRegion && item.date == date)
            return item.rect;
    return {};
}

QList<CalendarView::RulerLabel> CalendarView::rulerLabels() const
{
    QList<RulerLabel> out;
    // The same origin and the same step for each slot as in timedItems, so the labels stay level
    // with the cell lines while scrolling.
    const int dayTop = bodyRect().top() - m_scroll;
    const int height = fontMetrics().height();
    for (int slot = 0; slot < slotsPerDay(); ++slot) {
        const int minute = m_settings.startHour * 60 + slot * m_settings.timeIntervalMinutes;
        // 1440 and beyond is no valid QTime and would give an empty label.
        if (minute >= DayMinutes)
            break;
        // Centred on the slot's line. With a text height of 16 and the day starting at y 100, the
        // first label would start at 92 and is moved down to 100, while later ones keep their
        // centred place.
        QRect rect(
            0, dayTop + slot * m_settings.timeIntervalHeight - height / 2, m_settings.timeRulerWidth - 8, height);
        // Nothing lies above the day: its first label goes below its line.
        if (rect.top() < dayTop)
            rect.moveTop(dayTop);
        out.append({ rect, QTime(minute / 60, minute % 60).toString(m_settings.timeFormat) });
    }
    return out;
}

QRect CalendarView::resourceHeaderRect(int resource) const
{
    for (const Item& item : items())
        if (item.element == CalendarElement::ResourceHeader && item.resource == resource)
            return item.rect;
    return {};
}

// The start time and subject for a box that has no time axis beside it. The time has a fixed short
// form here and does not follow the settings' time format.
QString CalendarView::boxText(const CalendarAppointment& a, const QDate& date) const
{
    const QDateTime start = a.startTime.toLocalTime();
    // A box continuing from an earlier date gives no time: its start is not
    // on this date, and "22:00" above "15:00" would read as out of order.
    if (!start.isValid() || a.isAllDay || start.date() != date)
        return a.subject;
    return start.toString(QStringLiteral("H:mm")) + QLatin1Char(' ') + a.subject;
}

// Draws one coloured box with its label. The text is measured with the widget's own font, so the
// painter must have that font set; paintEvent restores it after the header.
void CalendarView::paintAppointment(
    QPainter& p, const QRect& r, const CalendarAppointment& a, const QDate& date, bool withTime) const
{
    const QColor fill = a.color.isValid() ? a.color : palette().color(QPalette::Highlight);
    // The label stays inside its box, however small the box is.
    p.save();
    // Intersecting keeps a clip that the caller may have set, where replacing it would let the box
    // draw outside.
    p.setClipRect(r, Qt::IntersectClip);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(r, 3, 3);
    p.setPen(readableOn(fill));
    const QString text = withTime ? boxText(a, date) : a.subject;
    const QRect inner = boxInner(r);
    const QStringList lines = boxLines(r, text);
    // A single line is centred in the height; several lines start at the top, so the beginning of
    // the text always has its place.
    if (lines.size() == 1) {
        p.drawText(inner, Qt::AlignVCenter | Qt::AlignLeft, lines.first());
    } else {
        const int lineHeight = fontMetrics().height();
        int y = inner.top();
        for (const QString& line : lines) {
            p.drawText(QRect(inner.left(), y, inner.width(), lineHeight), Qt::AlignVCenter | Qt::AlignLeft, line);
            y += lineHeight;
        }
    }
    p.restore();
}

// Shared by the wrapping and the drawing. If they used different margins, lines would be broken
// for one width and drawn in another.
QRect CalendarView::boxInner(const QRect& box) { return box.adjusted(4, 1, -3, -1); }

// Breaks the label into as many lines as the box has room for and shortens the last one with an
// ellipsis if text remains. An inner height of 50 with lines of 16 gives three lines. The result
// has at least one entry.
QStringList CalendarView::boxLines(const QRect& box, const QString& text) const
{
    const QFontMetrics metrics = fontMetrics();
    const QRect inner = boxInner(box);
    const int width = std::max(1, inner.width());
    const int room = std::max(1, inner.height() / metrics.height());
    // Wrapped by words where they fit and anywhere in a word that does not
    // (narrow side-by-side boxes), so that no line runs past the box and is
    // cut off by it without a sign that the words go on.
    QTextLayout layout(text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // The line breaks when its width is set, so its start and length may be read just after
        // this.
        line.setLineWidth(width);
        // The last line that fits takes all of the remaining text, which elidedText shortens if it
        // is too wide. With room for one line this applies at once.
        if (lines.size() + 1 == room) {
            lines << metrics.elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    // paintAppointment and other callers can use first() without checking.
    if (lines.isEmpty())
        lines << QString();
    return lines;
}

// Shown by paintEvent for an agenda or schedule without appointments, and across the body while no
// source was given.
void CalendarView::setEmptyText(const QString& text)
{
    m_emptyText = text;
    update();
}

// Paints from back to front: background, header band, fixed scales, then the items in list order,
// and last the dividing lines and the empty text, which have to lie on top.
void CalendarView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    p.fillRect(rect(), pal.color(QPalette::Base));

    // Header band: the visible period and the navigation arrows.
    p.fillRect(headerRect(), pal.color(QPalette::Window));
    // Must match the font in headerDateRect, which measured the space for this text.
    QFont headerFont = font();
    headerFont.setPointSizeF(headerFont.pointSizeF() * 1.25);
    headerFont.setBold(true);
    p.setFont(headerFont);
    p.setPen(pal.color(QPalette::WindowText));
    p.drawText(headerDateRect(), Qt::AlignVCenter | Qt::AlignLeft, headerText());
    // Back to the widget's font, which boxLines and the label layouts measure with.
    p.setFont(font());
    for (const auto& [r, icon] : { std::pair { previousButtonRect(), ResourceIcons::Name::Back },
             std::pair { nextButtonRect(), ResourceIcons::Name::Forward } }) {
        p.setPen(pal.color(QPalette::Mid));
        p.setBrush(pal.color(QPalette::Button));
        p.drawRoundedRect(r, 4, 4);
        const int side = std::min(16, std::min(r.width(), r.height()) - 4);
        const QRect mark(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
        p.drawPixmap(mark, ResourceIcons::pixmap(icon, pal.color(QPalette::ButtonText), side, devicePixelRatioF()));
    }

    // Built once for the whole paint. The indices in it refer to the appointment list taken on the
    // next line.
    const QList<Item> all = items();
    const QList<CalendarAppointment>& appointments = m_source->appointments();
    const QDate today = QDate::currentDate();
    const QDateTime selected = m_controller->selectedDate();
    const CalendarViewType type = view();
    const QRect body = bodyRect();
    const QColor line = pal.color(QPalette::Mid);
    const QLocale locale = chinese();

    // Fixed parts: the month's weekday row, the time ruler, the timeline's hours.
    if (type == CalendarViewType::Month) {
        for (int c = 0; c < 7; ++c) {
            const QRect r(c * width() / 7, m_settings.headerHeight, width() / 7, MonthWeekdayRow);
            p.setPen(pal.color(QPalette::Text));
            // Qt's day names start with Monday as 1, which fits a grid whose first column is a
            // Monday.
            p.drawText(r, Qt::AlignCenter, locale.dayName(c + 1, QLocale::ShortFormat));
        }
    }
    if (type == CalendarViewType::Day || type == CalendarViewType::Week || type == CalendarViewType::WorkWeek) {
        p.save();
        // Labels scroll with the day, so without the clip they would run up into the header band.
        p.setClipRect(QRect(0, body.top(), m_settings.timeRulerWidth, body.height()));
        p.setPen(pal.color(QPalette::PlaceholderText));
        for (const RulerLabel& label : rulerLabels())
            p.drawText(label.rect, Qt::AlignRight | Qt::AlignVCenter, label.text);
        p.restore();
    }
    if (isTimeline(type) && type != CalendarViewType::TimelineMonth) {
        p.save();
        // The date headers take the upper half of this strip and the hours the lower half. The
        // clip keeps hours that are scrolled to the left from covering the corner above the
        // resource panel.
        p.setClipRect(QRect(body.left(), m_settings.headerHeight, body.width(), m_settings.viewHeaderHeight));
        p.setPen(pal.color(QPalette::PlaceholderText));
        const QList<QDate> dates = visibleDates();
        for (int i = 0; i < dates.size(); ++i)
            for (int slot = 0; slot < slotsPerDay(); ++slot) {
                const int minute = m_settings.startHour * 60 + slot * m_settings.timeIntervalMinutes;
                // The same position that timelineItems gives the slot's cells; it has to follow
                // any change there.
                const int x = body.left() - m_scroll + i * timelineDayWidth() + slot * m_settings.timelineIntervalWidth;
                p.drawText(QRect(x + 3, m_settings.headerHeight + m_settings.viewHeaderHeight / 2,
                               m_settings.timelineIntervalWidth - 3, m_settings.viewHeaderHeight / 2),
                    Qt::AlignLeft | Qt::AlignVCenter, QTime(minute / 60, minute % 60).toString(m_settings.timeFormat));
                p.setPen(line);
                p.drawLine(x, m_settings.headerHeight + m_settings.viewHeaderHeight / 2, x, body.top());
                // The separator line changed the pen, and the next hour needs the text colour
                // again.
                p.setPen(pal.color(QPalette::PlaceholderText));
            }
        p.restore();
    }

    for (const Item& item : all) {
        switch (item.element) {
        case CalendarElement::ViewHeader: {
            const bool isToday = item.date == today;
            p.setPen(isToday ? pal.color(QPalette::Highlight) : pal.color(QPalette::Text));
            QString label;
            if (type == CalendarViewType::Schedule) {
                p.fillRect(item.rect, pal.color(QPalette::AlternateBase));
                label = item.date.toString(m_settings.headerDateFormat) + QLatin1Char(' ')
                    + locale.dayName(item.date.dayOfWeek(), QLocale::ShortFormat);
                p.drawText(item.rect.adjusted(12, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, label);
            } else {
                label = locale.dayName(item.date.dayOfWeek(), QLocale::ShortFormat) + QLatin1Char(' ')
                    + QString::number(item.date.day());
                if (type == CalendarViewType::TimelineMonth)
                    label = QString::number(item.date.day()) + QLatin1Char('\n')
                        + locale.dayName(item.date.dayOfWeek(), QLocale::ShortFormat);
                else if (isTimeline(type))
                    label = item.date.toString(m_settings.headerDateFormat) + QLatin1Char(' ')
                        + locale.dayName(item.date.dayOfWeek(), QLocale::ShortFormat);
                p.drawText(item.rect.adjusted(4, 0, -4, 0),
                    (isTimeline(type) && type != CalendarViewType::TimelineMonth ? Qt::AlignLeft : Qt::AlignHCenter)
                        | Qt::AlignVCenter,
                    label);
                p.setPen(line);
                p.drawLine(item.rect.bottomLeft(), item.rect.bottomRight());
            }
            break;
        }
        case CalendarElement::CalendarCell: {
            // Non-working days are shaded in the time columns and timelines; the month grid leaves
            // them plain.
            if (m_settings.nonWorkingDays.contains(item.date.dayOfWeek()) && type != CalendarViewType::Month)
                p.fillRect(item.rect, pal.color(QPalette::AlternateBase));
            p.setPen(line);
            p.setBrush(Qt::NoBrush);
            // Qt's outline reaches one pixel past the rectangle's width and height, so it is drawn
            // one smaller to stay within the cell.
            p.drawRect(item.rect.adjusted(0, 0, -1, -1));
            if (type == CalendarViewType::Month) {
                const bool neighbour = item.date.month() != displayDate().date().month();
                const bool isSelected = selected.isValid() && selected.toLocalTime().date() == item.date;
                const QRect label(item.rect.left() + 4, item.rect.top() + 2, 20, MonthDayLabel - 4);
                if (item.date == today || isSelected) {
                    p.setPen(Qt::NoPen);
                    // Today takes precedence over the selection: a selected today keeps the
                    // highlight colour, which its text colour below is matched to.
                    p.setBrush(item.date == today ? pal.color(QPalette::Highlight) : pal.color(QPalette::Midlight));
                    p.drawEllipse(label);
                }
                p.setPen(item.date == today ? pal.color(QPalette::HighlightedText)
                        : neighbour         ? pal.color(QPalette::PlaceholderText)
                                            : pal.color(QPalette::Text));
                p.drawText(label, Qt::AlignCenter, QString::number(item.date.day()));
            }
            break;
        }
        case CalendarElement::ResourceHeader: {
            p.save();
            p.setClipRect(item.rect);
            p.setPen(pal.color(QPalette::Text));
            // The builder gets the whole row even where part of it is scrolled away, while the
            // clip shows just the visible part. Its content then moves with the row instead of
            // being centred anew in what remains.
            const QRect full(0, body.top() - m_rowScroll + item.resource * timelineRowHeight(),
                m_settings.resourcePanelWidth, timelineRowHeight());
            m_resourceHeader(p, full, m_source->resources().at(item.resource));
            // Undoes whatever the builder changed on the painter before the next item is drawn.
            p.restore();
            break;
        }
        case CalendarElement::Appointment:
            if (item.inAgenda) {
                p.setPen(line);
                p.setBrush(pal.color(QPalette::AlternateBase));
                p.drawRoundedRect(item.rect, 4, 4);
                const CalendarAppointment& a = appointments.at(item.appointments.first());
                p.setPen(Qt::NoPen);
                p.setBrush(a.color.isValid() ? a.color : pal.color(QPalette::Highlight));
                p.drawRect(item.rect.left(), item.rect.top(), 5, item.rect.height());
                p.setPen(pal.color(QPalette::Text));
                // Gives both ends with their dates, since an agenda row may belong to an
                // appointment that covers several days.
                const QString span = a.startTime.toLocalTime().toString(QStringLiteral("yyyy-MM-dd H:mm"))
                    + QStringLiteral(" - ") + a.endTime.toLocalTime().toString(QStringLiteral("yyyy-MM-dd H:mm"));
                p.drawText(item.rect.adjusted(12, 2, -6, -2), Qt::AlignLeft | Qt::AlignVCenter,
                    a.subject + QStringLiteral("    ") + span);
            } else {
                // Month and schedule boxes are given the start time in their label; in the other
                // views the position along the axis shows it.
                paintAppointment(p, item.rect, appointments.at(item.appointments.first()), item.date,
                    type == CalendarViewType::Month || type == CalendarViewType::Schedule);
            }
            if (type == CalendarViewType::Schedule) {
                const CalendarAppointment& a = appointments.at(item.appointments.first());
                p.setPen(pal.color(QPalette::PlaceholderText));
                // The whole row's height: a start on another date takes two lines.
                p.drawText(QRect(12, item.rect.top() - 3, 80, ScheduleRow), Qt::AlignLeft | Qt::AlignVCenter,
                    scheduleTimeText(a, item.date));
            }
            break;
        case CalendarElement::MoreAppointmentRegion:
            p.setPen(pal.color(QPalette::Link));
            p.drawText(item.rect.adjusted(4, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                QStringLiteral("+%1").arg(item.hidden));
            break;
        default:
            break;
        }
    }
    if (isTimeline(type)) {
        p.setPen(line);
        p.drawLine(m_settings.resourcePanelWidth, m_settings.headerHeight, m_settings.resourcePanelWidth, height());
    }
    if (type == CalendarViewType::Month && m_settings.showAgenda) {
        const int gridBottom = body.top() + int(body.height() * (1.0 - m_settings.agendaViewHeightFraction));
        p.setPen(line);
        p.drawLine(0, gridBottom, width(), gridBottom);
        bool any = false;
        for (const Item& item : all)
            any = any || item.inAgenda;
        // No agenda row was laid out, so the strip shows the empty text instead.
        if (!any) {
            p.setPen(pal.color(QPalette::PlaceholderText));
            p.drawText(QRect(0, gridBottom, width(), AgendaRow), Qt::AlignCenter, m_emptyText);
        }
    }
    // An empty schedule has its own text, and a month with an agenda has shown it in the strip
    // above. The second branch leaves both out, so the text does not appear twice.
    if (type == CalendarViewType::Schedule && scheduleDates().isEmpty()) {
        p.setPen(pal.color(QPalette::PlaceholderText));
        p.drawText(body, Qt::AlignCenter, m_emptyText);
    } else if (!m_sourceGiven && !(type == CalendarViewType::Month && m_settings.showAgenda)) {
        p.setPen(pal.color(QPalette::PlaceholderText));
        p.drawText(body, Qt::AlignCenter | Qt::TextWordWrap, m_emptyText);
    }
}

// Turns the item's indices into the appointments and resource themselves, so the handler needs no
// access to the source. For a resource header, which belongs to no date, the reported date is
// invalid.
void CalendarView::tap(const Item& item, const QPoint& at)
{
    CalendarTapDetails details;
    details.targetElement = item.element;
    details.date = item.time.isValid() ? item.time : QDateTime(item.date, QTime(0, 0), Qt::LocalTime);
    for (int index : item.appointments)
        details.appointments << m_source->appointments().at(index);
    // Items outside a resource row carry no usable index, and the optional then stays empty.
    if (item.resource >= 0 && item.resource < m_source->resources().size())
        details.resource = m_source->resources().at(item.resource);
    // Just cells move the selection; tapping an appointment or a "+N" leaves it alone. The
    // selection is set before the handler runs, so a handler that asks the controller finds the
    // new date.
    if (item.element == CalendarElement::CalendarCell) {
        if (view() == CalendarViewType::Month)
            m_controller->setSelectedDate(QDateTime(item.date, QTime(0, 0), Qt::LocalTime));
        else
            m_controller->setSelectedDate(item.time);
    }
    Q_UNUSED(at);
    // The handler is optional; selecting a cell works without one.
    if (m_onTap)
        m_onTap(details);
}

void CalendarView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    // The arrows lie inside the header band, so they have to be tested before the band itself.
    if (previousButtonRect().contains(at)) {
        goBackward();
        return;
    }
    if (nextButtonRect().contains(at)) {
        goForward();
        return;
    }
    if (headerRect().contains(at)) {
        Item header;
        header.element = CalendarElement::Header;
        header.time = displayDate();
        tap(header, at);
        return;
    }
    const QList<Item> all = items();
    // Searched from the end because later items are painted over earlier ones: an appointment is
    // found before the cell beneath it. The first hit ends the search, and a click on none of them
    // does nothing.
    for (auto it = all.crbegin(); it != all.crend(); ++it) {
        if (it->rect.contains(at)) {
            tap(*it, at);
            return;
        }
    }
}

void CalendarView::wheelEvent(QWheelEvent* event)
{
    const QPoint delta = event->angleDelta();
    const int step = 40;
    if (isTimeline(view())) {
        // In a timeline the wheel moves the rows, unless it is tilted sideways, Shift is held or
        // all rows fit; then it moves along the time axis.
        const bool sideways = delta.x() != 0 || (event->modifiers() & Qt::ShiftModifier) || maxRowScroll() == 0;
        const int amount = delta.x() != 0 ? delta.x() : delta.y();
        // A usual wheel notch reports 120, which makes 40 pixels. Turning the wheel up gives a
        // positive value and so moves back towards the start.
        if (sideways)
            m_scroll -= amount * step / 120;
        else
            m_rowScroll -= amount * step / 120;
    } else {
        m_scroll -= delta.y() * step / 120;
    }
    // The offsets above are changed without regard to their limits and are brought back into range
    // here.
    clampScroll();
    update();
    event->accept();
}

void CalendarView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageUp:
        // Navigation scrolls through the controller's signal, so the clamp after the switch has
        // nothing left to correct for the page keys.
        goBackward();
        break;
    case Qt::Key_PageDown:
        goForward();
        break;
    case Qt::Key_Up:
        // Changes the main offset, which in a timeline runs sideways: there the up and down keys
        // move along the time axis, not between rows.
        m_scroll -= 40;
        break;
    case Qt::Key_Down:
        m_scroll += 40;
        break;
    default:
        // Unhandled keys go on to the base class, which lets the parent widget have them.
        QWidget::keyPressEvent(event);
        return;
    }
    clampScroll();
    update();
}

void CalendarView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A larger window leaves less to scroll, so an offset that was valid before may now lie past
    // the end.
    clampScroll();
}

} // namespace kolvane::calendar
