#include "models/common/CalendarTime.h"

#include <QtNumeric>

QDateTime CalendarTime::fromSeconds(qint64 seconds)
{
    qint64 msecs = 0;
    if (qMulOverflow(seconds, qint64(1000), &msecs))
        return {};
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime);
}

bool CalendarTime::isDate(qint64 seconds) { return fromSeconds(seconds).isValid(); }

QDateTime CalendarTime::wallClock(const QDate& date, const QTime& time)
{
    const QDateTime exact(date, time, Qt::LocalTime);
    if (exact.isValid() || !date.isValid() || !time.isValid())
        return exact;
    // Step back in half hours to the last valid wall-clock time before the
    // gap, then forward by the same span of real time.
    for (int step = 1; step <= 8; ++step) {
        const qint64 back = qint64(step) * 1800;
        const QDateTime before(date, time.addSecs(int(-back)), Qt::LocalTime);
        if (before.isValid() && before.date() == date)
            return before.addSecs(back);
    }
    return exact;
}
