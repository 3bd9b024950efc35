// The real tray plug-in inside a desktop that has a tray: Xvfb with trayer.
// The application's platform is fixed when it starts, so the tray side runs
// in a child copy of this program pointed at the private display.

#include "TestPluginHost.h"
#include "TestTasks.h"
#include "Waits.h"
#include "XServer.h"
#include "platform/channels/PluginChannel.h"
#include "services/core/SystemTray.h"

#include <QApplication>
#include <QMenu>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTest>
#include <QTimer>

#include <cstdio>

using namespace kolvane::channels;

namespace {
// main looks for this as the first argument to tell the child run from the test run.
const char ChildFlag[] = "--tray-child";

// Sets up the tray as start-up does, prints the menu as the tray holds it,
// then picks "退出网盘"; the exit status is the run's.
int runChild(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(true);
    TestPluginHost host;
    host.window().show();
    // Each failure has its own exit status, which the parent prints: 3 for no tray, 4 for a
    // missing menu entry, 5 for a run that did not end in time.
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        std::fprintf(stderr, "no system tray on this display\n");
        return 3;
    }
    runTask(SystemTray::initSystemTray());
    const ChannelReply labels = runTask(PluginChannel(plugin::SystemTray).call(QStringLiteral("menuLabels")));
    std::printf("menu:%s\n", qPrintable(labels.value.toStringList().join(QLatin1Char('|'))));
    // Output to a pipe is held in a buffer, so it is flushed here to reach the parent however the
    // run ends.
    std::fflush(stdout);

    QAction* quit = nullptr;
    // allWidgets() also includes hidden widgets, so the menu is found although it was never
    // opened.
    for (QWidget* widget : QApplication::allWidgets()) {
        if (auto* menu = qobject_cast<QMenu*>(widget)) {
            for (QAction* action : menu->actions()) {
                if (action->text() == QStringLiteral("退出网盘"))
                    quit = action;
            }
        }
    }
    if (!quit) {
        std::fprintf(stderr, "the tray menu has no 退出网盘\n");
        return 4;
    }
    // The zero timer fires only once exec() is running; a quit requested before that would have no
    // effect and the run would go on.
    QTimer::singleShot(0, quit, &QAction::trigger);
    QTimer::singleShot(waits::ms(10000), [] { QCoreApplication::exit(5); });
    return QApplication::exec();
}

// Runs the probe program and waits for its verdict. The probe gets a limit of 10000 and the
// process 20000, so the probe gives up first and its exit code decides.
bool panelUp(const QProcessEnvironment& env)
{
    QProcess probe;
    probe.setProcessEnvironment(env);
    probe.start(qEnvironmentVariable("KOLVANE_TEST_DIR") + "/x11probe",
                {"find", "panel", QString::number(waits::ms(10000))});
    probe.waitForFinished(waits::ms(20000));
    return probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0;
}
} // namespace

class TestTrayUnderX : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void theMenuIsInOrderAndItsLastEntryEndsTheRun()
    {
        XServer x;
        QVERIFY2(x.start(), "Xvfb could not start");
        const QString trayerPath = QStandardPaths::findExecutable("trayer");
        QVERIFY2(!trayerPath.isEmpty(), "trayer is not installed");
        QProcess trayer;
        trayer.setProcessEnvironment(x.environment());
        trayer.start(trayerPath, {"--edge", "top", "--align", "right"});
        QVERIFY(trayer.waitForStarted(5000));
        // A started trayer is not yet a working tray, and the child asks for one only once, so the
        // panel must be up before the child starts.
        QVERIFY2(panelUp(x.environment()), "trayer put up no panel");

        QProcess child;
        child.setProcessEnvironment(x.environment());
        child.start(QCoreApplication::applicationFilePath(), {ChildFlag});
        QVERIFY(child.waitForFinished(waits::ms(30000)));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        const QString err = QString::fromUtf8(child.readAllStandardError());
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
                 qPrintable(QStringLiteral("status %1: %2").arg(child.exitCode()).arg(err)));
        // The leading "menu:" and the closing line end pin both ends of the list, so an extra
        // first or last entry fails as well; "-" marks a separator.
        QVERIFY2(out.contains("menu:打开主面板|打开网页版|-|设置|检测更新|-|关于|帮助中心|-|退出网盘\n"), qPrintable(out));
        QVERIFY(!err.contains("系统托盘不可用"));
        trayer.terminate();
        trayer.waitForFinished(3000);
    }
};

int main(int argc, char* argv[])
{
    // This is decided before any QApplication exists, because the child creates its own and a
    // process may hold only one.
    if (argc > 1 && qstrcmp(argv[1], ChildFlag) == 0)
        return runChild(argc, argv);
    QApplication app(argc, argv);
    TestTrayUnderX test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tray_under_x.moc"
