#pragma once

#include "ManualTime.h"
#include "widgets/overlay/OverlayTimer.h"

#include <functional>

// Time for the overlays' timers that moves only when the test says so.
class ManualClock {
public:
    ManualClock()
    {
        OverlayTimer::setSchedulerForTest([this](QObject* owner, int ms, std::function<void()> fire) {
            m_time.schedule(owner, ms, std::move(fire));
        });
    }
    ~ManualClock() { OverlayTimer::setSchedulerForTest(nullptr); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    // Fires, in time order, everything due up to now + ms (also what firing schedules).
    void advance(int ms) { m_time.advance(ms); }

private:
    ManualTime m_time;
};
