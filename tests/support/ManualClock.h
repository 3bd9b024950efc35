#pragma once

#include "widgets/overlay/OverlayTimer.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

// Time for the overlays' timers that moves only when the test says so.
class ManualClock {
public:
    ManualClock()
    {
        OverlayTimer::setSchedulerForTest([this](QObject* owner, int ms, std::function<void()> fire) {
            m_due.append({m_now + ms, QPointer<QObject>(owner), std::move(fire)});
        });
    }
    ~ManualClock() { OverlayTimer::setSchedulerForTest(nullptr); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    // Fires, in time order, everything due up to now + ms (also what firing schedules).
    void advance(int ms)
    {
        const qint64 end = m_now + ms;
        for (;;) {
            qsizetype next = -1;
            for (qsizetype i = 0; i < m_due.size(); ++i) {
                if (m_due[i].at <= end && (next < 0 || m_due[i].at < m_due[next].at))
                    next = i;
            }
            if (next < 0)
                break;
            Due due = m_due.takeAt(next);
            m_now = due.at;
            if (due.owner)
                due.fire();
        }
        m_now = end;
    }

private:
    struct Due {
        qint64 at;
        QPointer<QObject> owner;
        std::function<void()> fire;
    };
    qint64 m_now = 0;
    QList<Due> m_due;
};
