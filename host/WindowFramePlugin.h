#pragma once

#include "HostPlugin.h"

#include <QPointer>

class MainWindow;

// Size, minimum size, centring, title and visibility of the main window, and
// the library's root view inside it.
class WindowFramePlugin : public HostPlugin {
    Q_OBJECT
public:
    explicit WindowFramePlugin(MainWindow* window, QObject* parent = nullptr);

private:
    bool centre();
    static bool anyWindowShown();

    QPointer<MainWindow> m_window;
    bool m_centreWhenShown = false;
};
