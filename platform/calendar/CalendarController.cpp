#include "platform/calendar/CalendarController.h"

namespace kolvane::calendar {

CalendarController::CalendarController(QObject* parent)
    : QObject(parent)
{
}

void CalendarController::setView(CalendarViewType view)
{
    if (view == m_view)
        return;
    m_view = view;
    Q_EMIT viewChanged(view);
}

void CalendarController::setDisplayDate(const QDateTime& date)
{
    // Always announced: "back to now" must move the view even when the date
    // held is already today.
    m_displayDate = date;
    Q_EMIT displayDateChanged(date);
}

void CalendarController::setSelectedDate(const QDateTime& date)
{
    m_selectedDate = date;
    Q_EMIT selectedDateChanged(date);
}

} // namespace kolvane::calendar
