#pragma once

#include "app_export.h"

#include <QObject>

#include <functional>

// Delays of toasts, notices and their animations go through here so that a
// test can move time forward by hand.
class APP_EXPORT OverlayTimer {
public:
    using Scheduler = std::function<void(QObject* owner, int milliseconds, std::function<void()> fire)>;

    // Calls fire after the delay unless owner is gone by then.
    static void after(QObject* owner, int milliseconds, std::function<void()> fire);

    // Replaces the real timers; an empty scheduler restores them.
    static void setSchedulerForTest(Scheduler scheduler);
};
