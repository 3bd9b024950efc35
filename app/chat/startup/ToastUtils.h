#pragma once

#include "app_export.h"

#include <QString>

// The chat subsystem's own notices.
class APP_EXPORT ToastUtils {
public:
    static constexpr int DurationMs = 2000;

    // A transient black box (45 % opacity, radius 25) with the text centred in
    // white, as narrow as the text allows, over the main window.
    static void toast(const QString& text);
    // Three console lines: 35 "=", "TENCENT_IM_PRINT:" + text, 35 "=".
    static void log(const QString& text);
};
