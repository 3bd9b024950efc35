#pragma once

#include "app_export.h"

#include <QCoroTask>

class QWidget;

// Every way out of the client — the window's close button, the desktop's
// close, the tray's "退出网盘", the end after an opened update — comes here
// before the run ends. While a
// page, sheet or dialog holds work nobody has saved (UnsavedWork), the window
// is brought up and the user is asked as when leaving that page: only "确认"
// lets the work go; anything else keeps the client running as it was. A
// sign-out under way is let finish before the run ends. The
// host refuses the close and reports it, so nothing waits inside the close.
class APP_EXPORT QuitGuard {
public:
    // Asks the host to report closes instead of carrying them out, and
    // listens for them. Once per run; again after resetForTest.
    static QCoro::Task<bool> install();

    // Ends the run, once the user has let any unsaved work go.
    static QCoro::Task<> requestQuit();

    // The widget of any window that holds unsaved work, or none.
    static QWidget* unsavedWork();

    static void resetForTest();
};
