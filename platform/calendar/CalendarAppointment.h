#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

namespace kolvane::calendar {

// One appointment as the calendar view draws it. Times are placed by their
// local wall-clock date and time.
struct CalendarAppointment {
    QDateTime startTime;
    QDateTime endTime;
    QString subject;
    QColor color;
    qint64 id = 0;
    QString location;
    QString notes;
    QList<qint64> resourceIds;
    bool isAllDay = false;

    bool operator==(const CalendarAppointment&) const = default;
};

} // namespace kolvane::calendar
