// "close" on the window-frame channel ends the run also when the window was
// hidden before; a close the library guards is reported instead, and
// "destroy" ends the run. The application's event loop is the thing under test, so the
// host side runs in a child copy of this program.

#include "TestPluginHost.h"
#include "platform/channels/PluginChannel.h"
#include "platform/channels/PluginEvents.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>

using namespace kolvane::channels;

namespace {
const char ChildFlag[] = "--close-child";
constexpr int GaveUp = 5;
constexpr int NotAsked = 6;
constexpr int ClosedUnasked = 7;

// Shows the window, optionally hides it, then asks the frame plug-in to close
// it; the exit status is the run's.
int runChild(int argc, char* argv[], bool hideFirst)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(true);
    TestPluginHost host;
    const PluginChannel frame(plugin::WindowFrame);
    frame.invoke(QStringLiteral("show"), {}, [&](const ChannelReply&) {
        if (hideFirst)
            frame.invoke(QStringLiteral("hide"), {}, [](const ChannelReply&) {});
        frame.invoke(QStringLiteral("close"), {}, [](const ChannelReply&) {});
    });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(GaveUp); });
    return QApplication::exec();
}
// With the close guarded, a close by the desktop ("desktop") or through the
// channel ("channel", the window hidden first) leaves the window as it was
// and is reported; "destroy" then ends the run.
int runGuardedChild(int argc, char* argv[], bool byDesktop)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(true);
    TestPluginHost host;
    const PluginChannel frame(plugin::WindowFrame);
    bool reported = false;
    const PluginEvents events(plugin::WindowFrame, [&](const QString& event, const QVariantList&) {
        if (event != QStringLiteral("onWindowClose"))
            return;
        reported = true;
        if (host.window().isVisible() != byDesktop)
            QCoreApplication::exit(ClosedUnasked);
        // Later, as the library does once the user has answered.
        QTimer::singleShot(0, [&frame] { frame.invoke(QStringLiteral("destroy"), {}, [](const ChannelReply&) {}); });
    });
    frame.invoke(QStringLiteral("show"), {}, [&](const ChannelReply&) {
        frame.invoke(QStringLiteral("setPreventClose"), { true }, [&](const ChannelReply&) {
            if (byDesktop) {
                if (host.window().close())
                    QCoreApplication::exit(ClosedUnasked);
                return;
            }
            frame.invoke(QStringLiteral("hide"), {}, [](const ChannelReply&) {});
            frame.invoke(QStringLiteral("close"), {}, [](const ChannelReply&) {});
        });
    });
    QTimer::singleShot(5000, [] { QCoreApplication::exit(GaveUp); });
    const int status = QApplication::exec();
    return status == 0 && !reported ? NotAsked : status;
}
} // namespace

class TestWindowClose : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void closingEndsTheRun_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("shown") << "shown";
        QTest::newRow("hidden before") << "hidden";
        QTest::newRow("guarded, closed by the desktop") << "desktop";
        QTest::newRow("guarded, closed through the channel while hidden") << "channel";
    }
    void closingEndsTheRun()
    {
        QFETCH(QString, mode);
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {ChildFlag, mode});
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
    }
};

int main(int argc, char* argv[])
{
    if (argc > 2 && qstrcmp(argv[1], ChildFlag) == 0) {
        if (qstrcmp(argv[2], "desktop") == 0 || qstrcmp(argv[2], "channel") == 0)
            return runGuardedChild(argc, argv, qstrcmp(argv[2], "desktop") == 0);
        return runChild(argc, argv, qstrcmp(argv[2], "hidden") == 0);
    }
    QCoreApplication app(argc, argv);
    TestWindowClose test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_close.moc"
