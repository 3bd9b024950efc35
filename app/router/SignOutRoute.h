#pragma once

#include "app_export.h"

#include <QCoroTask>

// Sign-out as the user sees it, wherever it starts (the side bar, or the chat
// service ending the session): the session ends first, then the window goes
// back to its small, centred shape and the sign-in page opens. One sign-out
// at a time: a second one while it runs does nothing.
class APP_EXPORT SignOutRoute {
public:
    static QCoro::Task<> leave();
    // The service ended the session (the account signed in elsewhere, the chat
    // signature expired): nobody could be asked, so the work the pages hold
    // unsaved is kept for the account before they go.
    static QCoro::Task<> endedByService();
    // Ends the leaving account's transfers (the root view hands this to
    // Logout). While the last step of an upload is awaited the window says
    // that the sign-out waits for it.
    static QCoro::Task<> endTransfers();
};
