#include "services/calendar/DeleteScheduleServe.h"

#include "services/calendar/CalendarServe.h"
#include "services/core/GlobalData.h"
#include "services/core/ServiceNotifier.h"

#include <QWidget>

QCoro::Task<bool> DeleteScheduleServe::call(qint64 id, QWidget* context)
{
    QPointer<QWidget> guard(context);
    const CalendarOutcome outcome = co_await CalendarServe::saveCustomCalendar(CalendarServe::deleteBody(id));
    if (outcome.ok())
        co_return true;
    if (outcome.kind == CalendarOutcome::Stale)
        co_return false;
    // A schedule the platform no longer holds is deleted, whoever deleted it:
    // so a retry after a lost answer is told.
    if (!outcome.lost && outcome.failureMessage == CalendarServe::MissingScheduleMessage)
        co_return true;
    if (outcome.lost) {
        // No answer: the calendar tells whether the schedule went.
        auto looking = CalendarServe::findSchedule(GlobalData::userId, id);
        const ScheduleLookup lookup = co_await looking;
        if (lookup.ok() && !lookup.id)
            co_return true;
        if (lookup.kind == CalendarOutcome::Stale)
            co_return false;
    }
    if (outcome.kind == CalendarOutcome::Failed && guard)
        ServiceNotifier::notify(guard, ServiceNotifier::Kind::Error, outcome.failureMessage);
    co_return false;
}
