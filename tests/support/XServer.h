#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

// A private Xvfb for one test; the display number comes back through -displayfd.
class XServer {
public:
    XServer() = default;
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    bool start();
    QString display() const { return m_display; }
    // The system environment pointed at this display, with the xcb platform.
    QProcessEnvironment environment() const;

private:
    QProcess m_process;
    QString m_display;
};
