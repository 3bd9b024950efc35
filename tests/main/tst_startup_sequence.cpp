// The whole start-up against the sandbox platform, in-process with the host's plug-ins.

#include "AppConfigEndpoint.h"
#include "MemoryPreferences.h"
#include "PlatformDouble.h"
#include "ScriptedPlugin.h"
#include "SuiteMain.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "UserSigEndpoint.h"
#include "chat/startup/TximListener.h"
#include "chat/state/LoginUserInfo.h"
#include "main/AppStartUp.h"
#include "platform/chat/ChatClientManager.h"
#include "platform/chat/kit/ChatKitCore.h"
#include "platform/chat/kit/ChatServiceLocator.h"
#include "router/Router.h"
#include "services/core/Clock.h"
#include "services/core/ConstConfig.h"
#include "services/core/ConstantUserId.h"
#include "services/core/GlobalData.h"
#include "services/core/Settings.h"
#include "services/core/Storage.h"
#include "services/core/TokenService.h"

#include <QElapsedTimer>
#include <QTest>

namespace {
const QString Salt = QStringLiteral("startup-salt");
// Goes both to the environment and to AppConfigEndpoint::install(), so that the application and
// the platform double work with the same key.
const QByteArray Key = "startup-config-key-0123456789abc";
} // namespace

class TestStartUpSequence : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPluginHost> m_host;
    MemoryPreferences m_preferences;
    PlatformDouble m_platform { Salt };

private Q_SLOTS:
    // Runs once, before the first test. The platform has to be started first, because its CA file
    // and base URL are passed on through the environment, and Settings is reset only after the
    // variables are set, so that it cannot keep older values.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_platform.start(0, &error), qPrintable(error));
        qputenv("KOLVANE_SALT", Salt.toUtf8());
        qputenv("KOLVANE_CONFIG_KEY", Key);
        qputenv("KOLVANE_CA_FILE", m_platform.caFile().toUtf8());
        qputenv("KOLVANE_SERVER_URL", m_platform.baseUrl().toString().toUtf8());
        Settings::resetForTest();
        // The number is the same one init() gives to AppConfigEndpoint::sample(), so the signature
        // endpoint and the configuration agree on it.
        UserSigEndpoint::install(m_platform, "chat-key", 1400000001);
    }

    void init()
    {
        // Installed anew before each test, because the time-out test replaces this answer with a
        // silent one.
        AppConfigEndpoint::install(
            m_platform, Key, AppConfigEndpoint::sample(Salt, QStringLiteral("https://cdn.example/"), 1400000001));
        m_host = TestPluginHost::withStorage(&m_preferences, QStringLiteral("kolvanedisk-tst-startup"));
        // The tests share one preferences object and one storage name, so a token, user id or
        // saved configuration from one test would change the route or the fallback of the next.
        // The removals need the host made just above, since they go through its storage.
        runTask(TokenService::clearData());
        runTask(ConstantUserId::clearData());
        runTask(Storage::remove(QStringLiteral("AppConfig")));
        ConstConfig::resetForTest();
        GlobalData::resetForTest();
        Router::instance().resetForTest();
        kolvane::chat::ChatKitCore::resetForTest();
        kolvane::chat::ChatServiceLocator::resetForTest();
        TximListener::resetForTest();
        // An empty function gives the real time back, also when a test stopped while its own clock
        // was set.
        Clock::setForTest({});
        // Comes last, so that the request counts in a test cover that test alone.
        m_platform.clearRecords();
    }

    void cleanup()
    {
        Router::instance().resetForTest();
        // The host was given the address of m_preferences, which is declared after m_host and
        // therefore destroyed before it. Dropping the host here keeps it from outliving the
        // preferences.
        m_host.reset();
        Clock::setForTest({});
    }

    void withoutASessionTheSmallSignInWindowOpens()
    {
        QCOMPARE(runTask(AppStartUp::run()), 0);
        QCOMPARE(m_host->window().size(), QSize(400, 500));
        QCOMPARE(m_host->window().minimumSize(), QSize(400, 500));
        QCOMPARE(m_host->window().windowTitle(), QStringLiteral("Ostrela"));
        QTRY_COMPARE(Router::instance().location(), QStringLiteral("/login"));
        QVERIFY(kolvane::chat::ChatServiceLocator::instance().isRegistered<LoginUserInfo>());
        // The configuration is fetched once per start-up, also when nobody is signed in.
        QCOMPARE(m_platform.acceptedTo(AppConfigEndpoint::Path).size(), 1);
    }

    // Linux has no window effects: the host says so and start-up goes on.
    void theWindowEffectStep_data()
    {
        // The answer selects the scripted reply: 0 fails as unsupported, 1 succeeds, 2 fails for
        // another reason. The calls are the exact plug-in methods expected, in order, and status
        // is what run() must end with.
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<int>("status");
        QTest::newRow("unsupported") << 0 << QStringList { "initialize" } << 0;
        QTest::newRow("applied") << 1 << QStringList { "initialize", "setEffect" } << 0;
        QTest::newRow("failed") << 2 << QStringList { "initialize" } << 1;
    }
    void theWindowEffectStep()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, calls);
        QFETCH(int, status);
        using kolvane::channels::ChannelReply;
        ScriptedPlugin effects;
        const auto reply = [answer](const QVariantList&) {
            // Both failures carry nothing but a text, so the text is what separates a platform
            // without effects, where start-up goes on, from a real fault, where it ends with 1.
            if (answer == 0)
                return ChannelReply::failure(
                    QStringLiteral("WindowEffectsPlugin.initialize: unsupported on this platform"));
            if (answer == 1)
                return ChannelReply::success();
            return ChannelReply::failure(QStringLiteral("the compositor went away"));
        };
        effects.on("initialize", reply);
        effects.on("setEffect", reply);
        m_host->replace(kolvane::channels::plugin::WindowEffects, &effects);
        QCOMPARE(runTask(AppStartUp::run()), status);
        QCOMPARE(effects.methodsCalled(), calls);
        // The comparison of the call list has just shown that the last call is setEffect, so its
        // first argument is the effect's name.
        if (answer == 1)
            QCOMPARE(effects.calls.last().arguments.value(0).toString(), QStringLiteral("acrylic"));
        // A failed effect step must leave the window hidden; no route is awaited in that case.
        QCOMPARE(m_host->window().isVisible(), status == 0);
        // The first route's session check ends before the test does.
        if (status == 0)
            QTRY_VERIFY(!Router::instance().location().isEmpty());
    }

    void anExpiredSessionIsRemovedAndSignInOpens()
    {
        // The expiry is worked out from Clock when the token is saved. Saved as if 20 days ago and
        // looked at with the real time, the session has run out before start-up begins.
        Clock::setForTest([] { return QDateTime::currentDateTime().addDays(-20); });
        runTask(TokenService::setData(QStringLiteral("old-token")));
        runTask(ConstantUserId::setData(42));
        Clock::setForTest({});

        QCOMPARE(runTask(AppStartUp::run()), 0);
        QCOMPARE(m_host->window().size(), QSize(400, 500));
        QTRY_COMPARE(Router::instance().location(), QStringLiteral("/login"));
        // Looked at once the sign-in route is reached, by which time both the token and its expiry
        // must be gone from storage.
        QVERIFY(!Storage::getData(TokenService::TokenKey).has_value());
        QVERIFY(!Storage::getData(TokenService::ExpiryKey).has_value());
    }

    void aValidSessionOpensTheOrderListLarge()
    {
        // Saved at the present time, so the session is still valid. That alone turns the 400 by
        // 500 sign-in window into the 1000 by 600 one.
        runTask(TokenService::setData(QStringLiteral("live-token")));
        runTask(ConstantUserId::setData(42));

        QCOMPARE(runTask(AppStartUp::run()), 0);
        QCOMPARE(m_host->window().size(), QSize(1000, 600));
        QCOMPARE(m_host->window().minimumSize(), QSize(1000, 600));
        QTRY_COMPARE(Router::instance().location(), QStringLiteral("/manageOrder"));
        // The chat start-up asked for this user's signature.
        const QList<RecordedRequest> sig = m_platform.acceptedTo(UserSigEndpoint::Path);
        // Read without waiting, so the request must have been accepted by the time the order list
        // is the current route.
        QCOMPARE(sig.size(), 1);
        // The stored user id 42 is sent with a prefix, as txim42.
        QCOMPARE(sig.first().queryValues(QStringLiteral("user_id")), QStringList { QStringLiteral("txim42") });
    }

    void anUnansweredConfigurationFallsBackAfterTheTimeOut()
    {
        // Differs from the platform's sample in salt, address and number, so the checks at the end
        // show which of the two configurations was used.
        runTask(Storage::setData(QStringLiteral("AppConfig"),
            AppConfigEndpoint::sample(QStringLiteral("saved-salt"), "https://saved.example/", 7)));
        // An error reply could end the wait at once; with no reply, the time-out has to end it.
        m_platform.on("GET", AppConfigEndpoint::Path, [](const RecordedRequest&) { return SandboxResponse::silent(); });
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(runTask(AppStartUp::run()), 0);
        // Only a lower bound, a little loose for timer inaccuracy, so a slow machine does not fail
        // the test.
        QVERIFY(clock.elapsed() >= 4500);
        QVERIFY(m_host->window().isVisible());
        QCOMPARE(ConstConfig::Encrypt, QStringLiteral("saved-salt"));
        QCOMPARE(ConstConfig::CdnReferer, QStringLiteral("https://saved.example/"));
        QCOMPARE(ConstConfig::TximAppId, 7);
        QTRY_VERIFY(!Router::instance().location().isEmpty());
    }
};

KOLVANE_TEST_CLASS(TestStartUpSequence)
#include "tst_startup_sequence.moc"
