/*
 * Answers with the system time unless a replacement function is set; both readers consult the same
 * replacement, so they switch together.
 */
#include "services/core/Clock.h"

namespace {
// Returned by reference, so that setForTest assigns to the very function the readers call.
std::function<QDateTime()>& override()
{
    static std::function<QDateTime()> now;
    return now;
}
} // namespace

QDateTime Clock::now()
{
    if (override())
        return override()().toLocalTime();
    return QDateTime::currentDateTime();
}

qint64 Clock::currentMSecsSinceEpoch()
{
    if (override())
        return override()().toMSecsSinceEpoch();
    return QDateTime::currentMSecsSinceEpoch();
}

void Clock::setForTest(std::function<QDateTime()> now) { override() = std::move(now); }
