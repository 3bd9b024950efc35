#pragma once

#include "app_export.h"

#include <QObject>

namespace kolvane::drive {

// Ends the drive requests of the clients that share it: once cancelled, the
// requests in flight are aborted and no new one is sent. It never comes back:
// work that starts afresh takes a new one.
class APP_EXPORT DriveCancellation : public QObject {
    Q_OBJECT
public:
    bool isCancelled() const { return m_cancelled; }
    void cancel()
    {
        if (m_cancelled)
            return;
        m_cancelled = true;
        Q_EMIT cancelled();
    }

Q_SIGNALS:
    void cancelled();

private:
    bool m_cancelled = false;
};

} // namespace kolvane::drive
