#include "services/calendar/DeleteScheduleServe.h"

#include "services/calendar/CalendarServe.h"
#include "services/core/ServiceNotifier.h"

#include <QWidget>

QCoro::Task<bool> DeleteScheduleServe::call(qint64 id, QWidget* context)
{
    QPointer<QWidget> guard(context);
    const CalendarOutcome outcome = co_await CalendarServe::saveCustomCalendar(CalendarServe::deleteBody(id));
    if (outcome.ok())
        co_return true;
    if (outcome.kind == CalendarOutcome::Failed && guard)
        ServiceNotifier::notify(guard, ServiceNotifier::Kind::Error, outcome.failureMessage);
    co_return false;
}
