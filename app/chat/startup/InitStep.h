#pragma once

#include "app_export.h"
#include "platform/chat/kit/ChatTheme.h"

// The app's own colours for the chat views, applied once at start-up.
class APP_EXPORT InitStep {
public:
    static kolvane::chat::ChatTheme appTheme();
    static void setTheme();
};
