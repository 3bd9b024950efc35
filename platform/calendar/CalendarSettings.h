#pragma once

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>

namespace kolvane::calendar {

// How the view lays itself out. Weeks always start on Monday.
struct CalendarSettings {
    int headerHeight = 60;
    QString headerDateFormat = QStringLiteral("yyyy-MM-dd");
    int viewHeaderHeight = 44;

    // Time slots of the day, week and timeline layouts.
    int startHour = 0;
    int endHour = 24;
    int timeIntervalMinutes = 60;
    QString timeFormat = QStringLiteral("H:mm");
    int timeIntervalHeight = 50;
    int timeRulerWidth = 56;
    // Days the work-week layouts leave out (1 = Monday … 7 = Sunday).
    QList<int> nonWorkingDays { 6, 7 };

    int monthNumberOfWeeks = 6;
    int monthAppointmentDisplayCount = 3;
    bool showTrailingAndLeadingDates = true;
    bool showAgenda = true;
    double agendaViewHeightFraction = 1.0 / 3.0;

    int resourcePanelWidth = 75;
    int timelineIntervalWidth = 60;
    int timelineMonthDayWidth = 96;
    int timelineRowMinimumHeight = 70;

    // An empty date-time means today at 08:45 when the view is made.
    QDateTime initialDisplayDate;
    QDate minDate { 1, 1, 1 };
    QDate maxDate { 9999, 12, 31 };

    // Appointments are only looked at: no dragging, no resizing.
    bool allowDragAndDrop = false;
    bool allowAppointmentResize = false;

    // An appointment that ends at or before its start still takes this much room.
    int minimumAppointmentMinutes = 30;
};

} // namespace kolvane::calendar
