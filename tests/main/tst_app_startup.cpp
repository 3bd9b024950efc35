/*
 * Runs AppStartUp::run() in-process against a TestPluginHost and checks the status it ends with, 0
 * or not, and the window it leaves behind. Failing cases swap one plug-in for a ScriptedPlugin or
 * spoil the environment before the run. Settings and Router are process-wide, so init() resets
 * them before each test. Successful runs then wait for a route, which may still be settling when
 * run() has ended.
 */
#include "ScriptedPlugin.h"
#include "SuiteMain.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "main/AppStartUp.h"
#include "router/Router.h"
#include "services/core/Settings.h"
#include "services/core/Storage.h"

#include <QTest>

using namespace kolvane::channels;

class TestAppStartUp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Removed before Settings is reset, so that the path set by the CA file test cannot reach
        // the next one.
        qunsetenv("KOLVANE_CA_FILE");
        Settings::resetForTest();
        Router::instance().resetForTest();
    }

    void windowStaysHiddenUntilTheLibraryShowsIt()
    {
        TestPluginHost host;
        // Lets queued events run first, so that a show posted while the host was built would be
        // caught.
        QCoreApplication::processEvents();
        QVERIFY(!host.window().isVisible());

        QCOMPARE(runTask(AppStartUp::run()), 0);
        QVERIFY(host.window().isVisible());
        QCOMPARE(host.window().size(), QSize(400, 500));
        QCOMPARE(host.window().minimumSize(), QSize(400, 500));
        QCOMPARE(host.window().windowTitle(), QStringLiteral("Ostrela"));
        QCOMPARE(host.window().centralWidget(), AppStartUp::rootView());
        // The first route's session check ends before the test does.
        QTRY_VERIFY(!Router::instance().location().isEmpty());
    }

    void windowIsCentred()
    {
        TestPluginHost host;
        QCOMPARE(runTask(AppStartUp::run()), 0);
        const QRect screen = host.window().screen()->availableGeometry();
        // QRect::center() rounds to whole pixels: 400 wide from x = 0 gives 199, not 199.5. Hence
        // the one pixel of slack.
        QVERIFY(qAbs(host.window().frameGeometry().center().x() - screen.center().x()) <= 1);
        QVERIFY(qAbs(host.window().frameGeometry().center().y() - screen.center().y()) <= 1);
        QTRY_VERIFY(!Router::instance().location().isEmpty());
    }

    void aWindowThatCannotBeShownFailsTheStartUp()
    {
        TestPluginHost host;
        ScriptedPlugin frame;
        frame.on("setContent", [](const QVariantList&) { return ChannelReply::success(); });
        frame.on("setMinimumSize", [](const QVariantList&) { return ChannelReply::success(); });
        frame.on("setSize", [](const QVariantList&) { return ChannelReply::success(); });
        frame.on("center", [](const QVariantList&) { return ChannelReply::success(); });
        frame.on("setTitle", [](const QVariantList&) { return ChannelReply::success(); });
        frame.on("show", [](const QVariantList&) { return ChannelReply::failure("no display"); });
        host.replace(plugin::WindowFrame, &frame);
        QVERIFY(runTask(AppStartUp::run()) != 0);
        // A non-zero status alone could come from an earlier step; this proves the run got as far
        // as show.
        QVERIFY(frame.methodsCalled().contains("show"));
    }

    void unreadablePreferencesFailTheStartUp()
    {
        TestPluginHost host;
        ScriptedPlugin preferences;
        preferences.on("getAll", [](const QVariantList&) { return ChannelReply::failure("disk gone"); });
        host.replace(plugin::Preferences, &preferences);
        // A Storage left open by an earlier test could hide the failing getAll and spoil the
        // isOpen() check.
        Storage::resetForTest(QStringLiteral("kolvanedisk-tst-app-startup"));
        QVERIFY(runTask(AppStartUp::run()) != 0);
        QVERIFY(!host.window().isVisible());
        QVERIFY(!Storage::isOpen());
    }

    void anUnreadableCaFileFailsTheStartUp()
    {
        TestPluginHost host;
        qputenv("KOLVANE_CA_FILE", "/nonexistent/ca.pem");
        // init() reset Settings while the variable was unset, so it is reset again for the new
        // path to count.
        Settings::resetForTest();
        QVERIFY(runTask(AppStartUp::run()) != 0);
        QVERIFY(!host.window().isVisible());
    }
};

KOLVANE_TEST_CLASS(TestAppStartUp)
#include "tst_app_startup.moc"
