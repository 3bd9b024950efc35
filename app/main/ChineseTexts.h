#pragma once

#include "app_export.h"

// The user reads Chinese only, Qt's own dialogs and pickers included: Qt's
// Chinese translations and a Chinese locale (24-hour times, Chinese month
// and day names) for the whole process, the host's window included. Loaded
// once, at the entry: the translation file is mapped, not parsed, so it
// costs next to nothing at start-up.
class APP_EXPORT ChineseTexts {
public:
    // Idempotent. Without the translations installed Qt's words stay
    // English; the locale is set either way.
    static void install();
};
