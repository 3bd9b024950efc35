#pragma once

#include "app_export.h"

#include <QCoroTask>

// Sign-out as the user sees it, wherever it starts (the side bar, or the chat
// service ending the session): the session ends first, then the window goes
// back to its small, centred shape and the sign-in page opens.
class APP_EXPORT SignOutRoute {
public:
    static QCoro::Task<> leave();
};
