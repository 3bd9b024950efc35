/*
 * Launches Xvfb, reads the display number from its standard output and hands it on as DISPLAY in
 * environment().
 */
#include "XServer.h"

#include <QStandardPaths>

bool XServer::start()
{
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty())
        return false;
    m_process.setProgram(xvfb);
    m_process.setArguments({"-displayfd", "1", "-screen", "0", "1280x800x24", "-nolisten", "tcp"});
    m_process.start();
    if (!m_process.waitForStarted(5000))
        return false;
    QByteArray out;
    // The newline marks a complete number: "99\n" becomes ":99". At most 100 waits of 100 ms are
    // made, about ten seconds.
    for (int i = 0; i < 100 && !out.contains('\n'); ++i) {
        m_process.waitForReadyRead(100);
        out += m_process.readAllStandardOutput();
    }
    m_display = ":" + QString::fromLatin1(out.trimmed());
    return out.contains('\n');
}

XServer::~XServer()
{
    m_process.terminate();
    m_process.waitForFinished(3000);
}

QProcessEnvironment XServer::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", m_display);
    env.insert("QT_QPA_PLATFORM", "xcb");
    return env;
}
