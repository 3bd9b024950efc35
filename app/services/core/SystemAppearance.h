#pragma once

#include "app_export.h"

#include <QCoroTask>

// The desktop's appearance setting, read from the freedesktop settings portal
// over the session bus ("org.freedesktop.appearance" / "color-scheme").
class APP_EXPORT SystemAppearance {
public:
    enum class Scheme { NoPreference, Dark, Light };

    // Without a session bus, a portal or an answer within a second: no preference.
    static QCoro::Task<Scheme> read();

    // The portal's answer turned into a scheme (a uint 0, 1 or 2, possibly
    // wrapped in variants); anything else is no preference.
    static Scheme fromPortalValue(const QVariant& value);
};
