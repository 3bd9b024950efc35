#pragma once

#include "app_export.h"

#include <QDateTime>

#include <functional>

// The one place the client asks for the time, so that expiries, signatures and
// log days can be tested at chosen moments.
class APP_EXPORT Clock {
public:
    static QDateTime now(); // local time
    static qint64 currentMSecsSinceEpoch();

    // An empty function returns to the system clock.
    static void setForTest(std::function<QDateTime()> now);
};
