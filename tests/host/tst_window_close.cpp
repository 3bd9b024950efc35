// "close" on the window-frame channel ends the run also when the window was
// hidden before. The application's event loop is the thing under test, so the
// host side runs in a child copy of this program.

#include "TestPluginHost.h"
#include "platform/channels/PluginChannel.h"

#include <QApplication>
#include <QProcess>
#include <QTest>
#include <QTimer>

using namespace kolvane::channels;

namespace {
const char ChildFlag[] = "--close-child";
constexpr int GaveUp = 5;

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
} // namespace

class TestWindowClose : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void closingEndsTheRun_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("shown") << "shown";
        QTest::newRow("hidden before") << "hidden";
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
    if (argc > 2 && qstrcmp(argv[1], ChildFlag) == 0)
        return runChild(argc, argv, qstrcmp(argv[2], "hidden") == 0);
    QCoreApplication app(argc, argv);
    TestWindowClose test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_close.moc"
