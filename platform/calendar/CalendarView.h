#pragma once

#include "app_export.h"
#include "platform/calendar/CalendarController.h"
#include "platform/calendar/CalendarDataSource.h"
#include "platform/calendar/CalendarSettings.h"
#include "platform/calendar/CalendarTapDetails.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

namespace kolvane::calendar {

// A painted calendar: day, week, work-week, month (six weeks with the
// selected day's agenda below), four timelines with one row per resource,
// and the schedule list. Appointments are placed by local wall-clock time;
// one crossing midnight is drawn on every day it covers, one that does not
// end after its start is drawn at its start with a minimum size, and
// overlapping ones stand side by side. The layout is computed in one place
// and both painting and taps use it, so tests can ask where something is
// drawn and click there.
class APP_EXPORT CalendarView : public QWidget {
    Q_OBJECT
public:
    using TapCallback = std::function<void(const CalendarTapDetails&)>;
    using ResourceHeaderBuilder = std::function<void(QPainter&, const QRect&, const CalendarResource&)>;

    // One drawn element.
    struct Item {
        CalendarElement element = CalendarElement::None;
        QRect rect;
        QDate date;
        QDateTime time; // cells and appointments of timed layouts
        QList<int> appointments; // indexes into the data source
        int resource = -1; // index into the resources, timelines only
        bool inAgenda = false; // the month's agenda list
        int hidden = 0; // the month's more-appointments region: how many it stands for
    };
    // An hour label of the day and week layouts' time ruler.
    struct RulerLabel {
        QRect rect;
        QString text;
    };

    explicit CalendarView(CalendarSettings settings = {}, QWidget* parent = nullptr);

    // Not owned; the view follows it. Without one the view keeps its own.
    void setController(CalendarController* controller);
    CalendarController* controller() const { return m_controller; }
    void setView(CalendarViewType view);
    CalendarViewType view() const;

    // None (null): nothing was read; the other views then show the empty text too.
    void setDataSource(std::shared_ptr<const CalendarDataSource> source);
    std::shared_ptr<const CalendarDataSource> dataSource() const { return m_source; }

    void setTapCallback(TapCallback callback) { m_onTap = std::move(callback); }
    void setResourceHeaderBuilder(ResourceHeaderBuilder builder);

    const CalendarSettings& settings() const { return m_settings; }

    // Geometry, for whoever lays controls over the view and for tests.
    QRect headerRect() const;
    // Where the visible period's text ends: the navigation arrows follow it,
    // and whatever the owner lays over the header goes after them.
    QRect headerDateRect() const;
    QRect previousButtonRect() const;
    QRect nextButtonRect() const;
    int headerControlsStart() const { return nextButtonRect().right() + 12; }
    QString headerText() const;
    QList<QDate> visibleDates() const;
    QList<Item> items() const;
    // The ruler's labels as drawn at the current scroll: the hours of the day, each whole.
    QList<RulerLabel> rulerLabels() const;
    // Drawn boxes of the appointment with this index, in drawing order.
    QList<QRect> appointmentRects(int index) const;
    // The time beside an appointment in the schedule list under `date`'s heading.
    QString scheduleTimeText(const CalendarAppointment& appointment, const QDate& date) const;
    // The words in an appointment's box of the month cell or schedule list under `date`.
    QString boxText(const CalendarAppointment& appointment, const QDate& date) const;
    // The lines in which a box drawn at `box` shows `text`: as many as fit,
    // the last cut with "…" when the words go on past it.
    QStringList boxLines(const QRect& box, const QString& text) const;

    // What the schedule list and the month's agenda say when they have no
    // appointment to list: "暂无日程" unless the owner knows that nothing
    // has been read yet (empty) or that reading failed (why). Over a calendar
    // given no data at all, every view says it: a week whose reading failed
    // must not pass for a free one.
    void setEmptyText(const QString& text);
    QString emptyText() const { return m_emptyText; }
    QRect cellRect(const QDate& date) const; // month cells
    QRect moreRegionRect(const QDate& date) const; // empty when there is none
    QRect resourceHeaderRect(int resource) const;
    // The time a vertical or horizontal offset of the timed layouts stands for.
    int scrollOffset() const { return m_scroll; }

    void goForward();
    void goBackward();
    // Scrolls the timed layouts so that this wall-clock time is at the start.
    void scrollToTime(const QTime& time);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QDateTime displayDate() const;
    QRect bodyRect() const;
    int slotsPerDay() const;
    int dayExtent() const;
    int maxScroll() const;
    int maxRowScroll() const;
    int timelineRowHeight() const;
    int timelineDayWidth() const;
    void scrollToDisplayDate();
    void clampScroll();
    void navigate(int direction);
    void tap(const Item& item, const QPoint& at);
    QList<Item> timedItems() const;
    QList<Item> monthItems() const;
    QList<Item> timelineItems() const;
    QList<Item> scheduleItems() const;
    QList<QDate> scheduleDates() const;
    void paintAppointment(
        QPainter& p, const QRect& r, const CalendarAppointment& a, const QDate& date, bool withTime) const;
    // The part of an appointment's box its words stand in.
    static QRect boxInner(const QRect& box);

    CalendarSettings m_settings;
    QPointer<CalendarController> m_controller;
    CalendarController* m_ownController = nullptr;
    std::shared_ptr<const CalendarDataSource> m_source;
    bool m_sourceGiven = false;
    TapCallback m_onTap;
    ResourceHeaderBuilder m_resourceHeader;
    int m_scroll = 0;
    int m_rowScroll = 0; // timelines whose rows do not fit
    QString m_emptyText = QStringLiteral("暂无日程");
};

} // namespace kolvane::calendar
