#pragma once

#include "HostPlugin.h"

#include <QPointer>

class MainWindow;

// Size, minimum size, centring, title and visibility of the main window, and
// the library's root view inside it. With "setPreventClose" true, a close of
// the window (its frame's button, the desktop, or "close") is not carried out
// but reported as the event "onWindowClose"; "destroy" then closes it.
class WindowFramePlugin : public HostPlugin {
    Q_OBJECT
public:
    explicit WindowFramePlugin(MainWindow* window, QObject* parent = nullptr);

private:
    bool centre();
    // Closes the window; ends the run when it was hidden already, as Qt
    // ends it only when a shown last window closes.
    void closeWindow(bool forGood);
    static bool anyWindowShown();

    QPointer<MainWindow> m_window;
    bool m_centreWhenShown = false;
};
