#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include <functional>

// Time that moves only when the test says so: what is scheduled on it fires
// in time order as the test moves it on.
class ManualTime {
public:
    qint64 now() const { return m_now; }
    // Starts again at `now`, with nothing scheduled.
    void reset(qint64 now)
    {
        m_now = now;
        m_due.clear();
    }
    // Due at now + ms; one with an owner does not fire once its owner has gone.
    void schedule(QObject* owner, qint64 ms, std::function<void()> fire)
    {
        m_due.append({ m_now + ms, owner != nullptr, QPointer<QObject>(owner), std::move(fire) });
    }
    // Fires, in time order, everything due up to now + ms (also what firing schedules).
    void advance(qint64 ms)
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
            if (!due.owned || due.owner)
                due.fire();
        }
        m_now = end;
    }

private:
    struct Due {
        qint64 at;
        bool owned;
        QPointer<QObject> owner;
        std::function<void()> fire;
    };
    qint64 m_now = 0;
    QList<Due> m_due;
};
