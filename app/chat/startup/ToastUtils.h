#pragma once

#include "app_export.h"

#include <QString>

// The chat subsystem's own notices.
class APP_EXPORT ToastUtils {
public:
    // Shown by the views for 2 s, over the main window, also when said during
    // start-up before the window exists.
    static void toast(const QString& text);
    // Three console lines: 35 "=", "TENCENT_IM_PRINT:" + text, 35 "=".
    static void log(const QString& text);
};
