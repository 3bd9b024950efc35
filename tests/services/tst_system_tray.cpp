/*
 * Tests the tray icon and its menu against scripted tray and window plugins. Start-up is judged by
 * the method names that the tray double recorded. Clicks travel the other way: the test sends an
 * event on the tray channel's "/events" name, SystemTray handles it, and the resulting call
 * appears on one of the two doubles or as a console message. SystemTray keeps state between calls,
 * so it is reset after each test.
 */
#include "ScriptedPlugin.h"
#include "SuiteMain.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "services/core/SystemTray.h"

#include <QTest>

using namespace kolvane::channels;

namespace {
ChannelReply ok(const QVariantList&) { return ChannelReply::success(); }
} // namespace

class TestSystemTray : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPluginHost> m_host;
    ScriptedPlugin* m_tray = nullptr;
    ScriptedPlugin* m_frame = nullptr;
    // The entries last passed to setMenu, kept by the double for the test that checks labels and
    // order.
    QVariantList m_menu;

    // Sends one event to the app side and waits until it is answered with success. The answer may
    // need the event loop, hence QTRY_VERIFY rather than a plain check.
    void sendTrayEvent(const QString& name, const QVariantList& arguments = {})
    {
        bool delivered = false;
        m_host->registry().send(channelOf(plugin::SystemTray) + "/events", MethodCall{name, arguments},
                                [&](const ChannelReply& r) { delivered = r.ok; });
        QTRY_VERIFY(delivered);
    }

private Q_SLOTS:
    void init()
    {
        m_host = std::make_unique<TestPluginHost>();
        m_tray = new ScriptedPlugin;
        m_frame = new ScriptedPlugin;
        m_tray->on("isAvailable", [](const QVariantList&) { return ChannelReply::success(true); });
        m_tray->on("setIcon", ok);
        m_tray->on("popUpContextMenu", ok);
        m_tray->on("setMenu", [this](const QVariantList& a) {
            m_menu = a.value(0).toList();
            return ChannelReply::success();
        });
        m_frame->on("show", ok);
        m_frame->on("close", ok);
        m_host->replace(plugin::SystemTray, m_tray);
        m_host->replace(plugin::WindowFrame, m_frame);
    }
    void cleanup()
    {
        // The order matters: SystemTray is reset while the host still exists, and the host ends
        // before the doubles that it points to are deleted.
        SystemTray::resetForTest();
        m_host.reset();
        delete m_tray;
        delete m_frame;
    }

    void putsTheIconAndTheMenuInOrder()
    {
        runTask(SystemTray::initSystemTray());
        // Availability is asked first because the answer decides whether an icon and a menu are
        // set at all.
        QCOMPARE(m_tray->methodsCalled(), (QStringList{"isAvailable", "setIcon", "setMenu"}));
        // Call 0 is isAvailable and call 1 is setIcon, whose first argument names the icon.
        QVERIFY(!QIcon(m_tray->calls.at(1).arguments.value(0).toString()).isNull());
        QStringList labels;
        for (const QVariant& entry : std::as_const(m_menu)) {
            const QVariantMap e = entry.toMap();
            // A separator is written as "-", the form that menuLabels() uses too, so one expected
            // list serves both comparisons.
            labels.append(e.value("separator").toBool() ? "-" : e.value("label").toString());
        }
        const QStringList expected{"打开主面板", "打开网页版", "-", "设置", "检测更新", "-",
                                   "关于",       "帮助中心",   "-", "退出网盘"};
        QCOMPARE(labels, expected);
        QCOMPARE(SystemTray::menuLabels(), expected);
    }

    // An empty trayCall or windowCall means that this plugin must stay uncalled; an empty console
    // means that no message is expected.
    void clicksAndMenuChoices_data()
    {
        QTest::addColumn<QString>("event");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("trayCall");
        QTest::addColumn<QString>("windowCall");
        QTest::addColumn<QString>("console");
        QTest::newRow("click pops up the menu") << "onTrayIconMouseDown" << "" << "popUpContextMenu" << "" << "eventName: click";
        QTest::newRow("right-click shows the window") << "onTrayIconRightMouseDown" << "" << "" << "show" << "eventName: right-click";
        QTest::newRow("打开主面板") << "onMenuItemClick" << "show_window" << "" << "show" << "";
        QTest::newRow("退出网盘") << "onMenuItemClick" << "exit_app" << "" << "close" << "";
        QTest::newRow("设置 only prints") << "onMenuItemClick" << "settings" << "" << "" << "设置";
        QTest::newRow("检测更新 only prints") << "onMenuItemClick" << "check_update" << "" << "" << "检测更新";
    }
    void clicksAndMenuChoices()
    {
        QFETCH(QString, event);
        QFETCH(QString, key);
        QFETCH(QString, trayCall);
        QFETCH(QString, windowCall);
        QFETCH(QString, console);
        runTask(SystemTray::initSystemTray());
        // Drops the start-up calls, so that what is recorded from here on was caused by the event.
        m_tray->calls.clear();
        // Has to be registered before the event is sent. Qt Test fails the test if the announced
        // message does not arrive, so this also checks that it is printed.
        if (!console.isEmpty())
            QTest::ignoreMessage(QtInfoMsg, console.toUtf8().constData());
        sendTrayEvent(event, key.isEmpty() ? QVariantList() : QVariantList{key});
        // Lets calls already queued by the event arrive, since the checks for no call below do not
        // wait.
        QCoreApplication::processEvents();
        if (!trayCall.isEmpty())
            QTRY_COMPARE(m_tray->methodsCalled(), QStringList{trayCall});
        else
            QVERIFY(m_tray->calls.isEmpty());
        if (!windowCall.isEmpty())
            QTRY_COMPARE(m_frame->methodsCalled(), QStringList{windowCall});
        else
            QVERIFY(m_frame->calls.isEmpty());
    }

    void withoutATrayStartUpGoesOnAndSaysSoOnce()
    {
        m_tray->on("isAvailable", [](const QVariantList&) { return ChannelReply::success(false); });
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression("系统托盘不可用"));
        runTask(SystemTray::initSystemTray());
        // The sole call is the question itself: after the answer false, neither an icon nor a menu
        // is tried.
        QCOMPARE(m_tray->methodsCalled(), QStringList{"isAvailable"});
    }
};

KOLVANE_TEST_CLASS(TestSystemTray)
#include "tst_system_tray.moc"
