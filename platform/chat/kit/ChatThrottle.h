#pragma once

#include "app_export.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace kolvane::chat {

// Runs an action at most once per window: the first call opens the window and
// the action runs when it ends; calls made while it is open are dropped. A burst
// of calls thus yields one run, one window after the burst began.
class APP_EXPORT ChatThrottle : public QObject {
    Q_OBJECT
public:
    ChatThrottle(int windowMs, std::function<void()> action, QObject* parent = nullptr);

    void call();
    bool isWindowOpen() const { return m_timer.isActive(); }

private:
    QTimer m_timer;
    std::function<void()> m_action;
};

} // namespace kolvane::chat
