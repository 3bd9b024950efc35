#pragma once

#include "MainWindow.h"
#include "TestTasks.h"
#include "main/QuitGuard.h"

// The quit guard for one test: installed when made, taken away with the
// window's close guard when the test ends, so that the next test's window
// closes as usual.
class InstalledQuitGuard {
public:
    explicit InstalledQuitGuard(MainWindow& window)
        : m_window(window)
        , installed(runTask(QuitGuard::install()))
    {
    }
    ~InstalledQuitGuard()
    {
        QuitGuard::resetForTest();
        m_window.setCloseGuarded(false);
        m_window.hide();
    }
    InstalledQuitGuard(const InstalledQuitGuard&) = delete;
    InstalledQuitGuard& operator=(const InstalledQuitGuard&) = delete;

private:
    MainWindow& m_window;

public:
    const bool installed;
};
