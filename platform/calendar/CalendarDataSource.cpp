/*
 * Takes both lists by value and moves them in, sparing temporaries a copy.
 */
#include "platform/calendar/CalendarDataSource.h"

namespace kolvane::calendar {

CalendarDataSource::CalendarDataSource(QList<CalendarAppointment> appointments, QList<CalendarResource> resources)
    : m_appointments(std::move(appointments))
    , m_resources(std::move(resources))
{
}

} // namespace kolvane::calendar
