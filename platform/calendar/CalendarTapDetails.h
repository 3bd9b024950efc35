#pragma once

#include "platform/calendar/CalendarAppointment.h"
#include "platform/calendar/CalendarResource.h"

#include <QDateTime>
#include <QList>

#include <optional>

namespace kolvane::calendar {

// What a tap landed on.
enum class CalendarElement {
    None,
    Header,
    ViewHeader,
    CalendarCell,
    Appointment,
    MoreAppointmentRegion,
    ResourceHeader,
};

struct CalendarTapDetails {
    CalendarElement targetElement = CalendarElement::None;
    // The tapped date (and time where the layout has one).
    QDateTime date;
    QList<CalendarAppointment> appointments;
    std::optional<CalendarResource> resource;
};

} // namespace kolvane::calendar
