/*
 * Turns calendar entries into the two lists the calendar component reads, appointments and
 * resources, and hands both to the base class on construction. The other party's uid ties them
 * together: it is the single resource id of an appointment and the id of one resource. Colours are
 * chosen by goodsTypePid.
 */
#include "pages/calendar/MeetingDataSource.h"

#include "models/common/CalendarTime.h"
#include "pages/calendar/ExtendedAppointment.h"

#include <QSet>

using kolvane::calendar::CalendarAppointment;
using kolvane::calendar::CalendarResource;

MeetingDataSource::MeetingDataSource(const QList<UserCalendarData>& entries)
    : CalendarDataSource(appointmentsOf(entries), resourcesOf(entries))
{
}

QColor MeetingDataSource::appointmentColor(qint64 goodsTypePid)
{
    switch (goodsTypePid) {
    case 0:
        return QColor::fromRgba(0xFFA9D1BD);
    case 1:
        return QColor::fromRgba(0xFFFF3333);
    case 2:
        return QColor::fromRgba(0xFFADD8E6);
    default:
        return amber();
    }
}

QColor MeetingDataSource::resourceColor(qint64 goodsTypePid)
{
    switch (goodsTypePid) {
    case 1:
        return QColor::fromRgba(0xFFFF3333);
    case 2:
        return QColor::fromRgba(0xFFADD8E6);
    default:
        return amber();
    }
}

QList<CalendarAppointment> MeetingDataSource::appointmentsOf(const QList<UserCalendarData>& entries)
{
    QList<CalendarAppointment> out;
    for (const UserCalendarData& e : entries) {
        ExtendedAppointment a;
        a.startTime = CalendarTime::fromSeconds(e.beginTime);
        a.endTime = CalendarTime::fromSeconds(e.endTime);
        a.subject = e.subject;
        a.color = appointmentColor(e.goodsTypePid);
        a.id = e.targetId;
        a.location = e.location;
        // The detail dialog reads the type name back from the notes to decide whether edit and
        // delete are offered.
        a.notes = e.goodsTypeName;
        a.resourceIds = { e.oppositeUid };
        a.isAllDay = false;
        out << a;
    }
    return out;
}

QList<CalendarResource> MeetingDataSource::resourcesOf(const QList<UserCalendarData>& entries)
{
    QList<CalendarResource> out;
    QSet<qint64> seen;
    for (const UserCalendarData& e : entries) {
        // Entries with the uids 7, 9, 7 give two resources; the third entry still has its
        // appointment, which points to the resource made from the first.
        if (seen.contains(e.oppositeUid))
            continue;
        seen.insert(e.oppositeUid);
        out << CalendarResource { e.oppositeName, e.oppositeUid, QUrl(e.oppositeAvatarUrl),
            resourceColor(e.goodsTypePid) };
    }
    return out;
}
