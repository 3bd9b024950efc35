#pragma once

#include "app_export.h"
#include "models/user/UserCalendarData.h"
#include "platform/calendar/CalendarDataSource.h"

#include <QColor>
#include <QList>

// The calendar page's appointments and resources, both made from the
// calendar entries: one appointment per entry in the server's order, one
// resource per other party in the order of first appearance (the first
// entry names it and gives it its picture and colour).
class APP_EXPORT MeetingDataSource : public kolvane::calendar::CalendarDataSource {
public:
    MeetingDataSource() = default;
    explicit MeetingDataSource(const QList<UserCalendarData>& entries);

    static QColor appointmentColor(qint64 goodsTypePid);
    // No entry for type 0: its resource is amber while its appointments are not.
    static QColor resourceColor(qint64 goodsTypePid);
    // The standard amber of the material palette.
    static QColor amber() { return QColor(0xFF, 0xC1, 0x07); }

private:
    static QList<kolvane::calendar::CalendarAppointment> appointmentsOf(const QList<UserCalendarData>& entries);
    static QList<kolvane::calendar::CalendarResource> resourcesOf(const QList<UserCalendarData>& entries);
};
