#pragma once

#include "app_export.h"
#include "platform/calendar/CalendarAppointment.h"
#include "platform/calendar/CalendarResource.h"

#include <QList>

namespace kolvane::calendar {

// What the view shows: the appointments, and the resources in the order of
// the timeline rows. A source is never changed in place; a new one replaces
// it whole.
class APP_EXPORT CalendarDataSource {
public:
    CalendarDataSource() = default;
    CalendarDataSource(QList<CalendarAppointment> appointments, QList<CalendarResource> resources);
    virtual ~CalendarDataSource() = default;

    const QList<CalendarAppointment>& appointments() const { return m_appointments; }
    const QList<CalendarResource>& resources() const { return m_resources; }

private:
    QList<CalendarAppointment> m_appointments;
    QList<CalendarResource> m_resources;
};

} // namespace kolvane::calendar
