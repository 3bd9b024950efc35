/*
 * Hands each delay to the scheduler a test has set, else to a single-shot QTimer with `owner` as
 * context, which drops the call once `owner` is destroyed.
 */
#include "widgets/overlay/OverlayTimer.h"

#include <QTimer>

namespace {
OverlayTimer::Scheduler& testScheduler()
{
    static OverlayTimer::Scheduler scheduler;
    return scheduler;
}
} // namespace

void OverlayTimer::after(QObject* owner, int milliseconds, std::function<void()> fire)
{
    if (testScheduler()) {
        testScheduler()(owner, milliseconds, std::move(fire));
        return;
    }
    QTimer::singleShot(milliseconds, owner, std::move(fire));
}

void OverlayTimer::setSchedulerForTest(Scheduler scheduler) { testScheduler() = std::move(scheduler); }
