#pragma once

#include "platform/calendar/CalendarAppointment.h"

// The calendar page's appointment: the component's record, nothing added.
struct ExtendedAppointment : kolvane::calendar::CalendarAppointment { };
