/*
 * Runs InitAppConfig::initEncrypt() against a local server double that answers with an encrypted
 * configuration, and checks what ends up in ConstConfig, GlobalData, storage and the console.
 * initTestCase() sets up the environment, the plugin host and the routes once, while init() puts
 * storage, process values, salt and reply back before each test. A test then swaps m_reply for the
 * answer it needs and runs the call. A good reply must replace the starting values and be saved; a
 * bad one must give false and fall back to the saved copy, or to the starting values when there is
 * none.
 */
#include "AppConfigEndpoint.h"
#include "MemoryPreferences.h"
#include "MessageCapture.h"
#include "PayloadCipher.h"
#include "PlatformDouble.h"
#include "SuiteMain.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "models/init/AppConfigData.h"
#include "services/core/ConstConfig.h"
#include "services/core/ConstantUserId.h"
#include "services/core/GlobalData.h"
#include "services/core/HttpsClient.h"
#include "services/core/InitAppConfig.h"
#include "services/core/LoggerManager.h"
#include "services/core/Settings.h"
#include "services/core/Storage.h"
#include "services/core/TlsTrust.h"
#include "services/core/TokenService.h"

#include <QTest>

using Json = nlohmann::ordered_json;

namespace {
const QString StartSalt = QStringLiteral("start-salt");
const QString FreshSalt = QStringLiteral("fresh-salt");
// Used on both sides: the client gets it through KOLVANE_CONFIG_KEY and the replies are encrypted
// with it here, so both must see the same bytes.
const QByteArray ConfigKey = "kolvane-config-key-0123456789abc";
const QString ConfigPath = QStringLiteral("/mobileapp/init/app_config/get_encrypted_app_config");

// Salt, referer and chat id differ from those of the starting values and of saveCopy(), so a
// single check tells which source won: 1400000042 is fresh, 1400000007 saved, 1400000001 the
// start.
Json freshConfig()
{
    return AppConfigEndpoint::sample(FreshSalt, QStringLiteral("https://fresh.example/"), 1400000042);
}

// The configuration reply carries a token of its own, which is not a session's.
const QString ConfigReplyToken = QStringLiteral("token-of-the-configuration-reply");

// Wraps the dumped and encrypted JSON in an envelope with code 0. The extra token goes into the
// envelope itself, outside the encrypted part, so the tests can show that it is not adopted as a
// session.
SandboxResponse sealed(const Json& config)
{
    return PlatformDouble::json(PlatformDouble::envelope(
        0, PayloadCipher::encrypt(QByteArray::fromStdString(config.dump()), ConfigKey).toStdString(), {}, ConfigReplyToken));
}
} // namespace

class TestInitAppConfig : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPluginHost> m_host;
    MemoryPreferences m_preferences;
    PlatformDouble m_platform { StartSalt };
    // The route handler calls this at request time, so assigning it changes the next answer
    // without registering the route again. It must hold a callable before any configuration
    // request.
    std::function<SandboxResponse()> m_reply;

    // Stands in for the copy an earlier run would have left, under the same key the fallback
    // reads.
    void saveCopy(const QString& salt)
    {
        runTask(Storage::setData(QStringLiteral("AppConfig"),
            AppConfigEndpoint::sample(salt, QStringLiteral("https://saved.example/"), 1400000007)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_platform.start(0, &error), qPrintable(error));
        QVERIFY2(TlsTrust::install(m_platform.caFile(), &error), qPrintable(error));
        qputenv("KOLVANE_SALT", StartSalt.toUtf8());
        qputenv("KOLVANE_REFERER", "https://start.example/");
        qputenv("KOLVANE_CHAT_APP_ID", "1400000001");
        qputenv("KOLVANE_CONFIG_KEY", ConfigKey);
        // The address is taken only after start() has succeeded.
        qputenv("KOLVANE_SERVER_URL", m_platform.baseUrl().toString().toUtf8());
        // Comes after the qputenv calls so that settings read from here on see the exported
        // values.
        Settings::resetForTest();
        m_host = std::make_unique<TestPluginHost>();
        m_host->replace(kolvane::channels::plugin::Preferences, &m_preferences);
        m_platform.on("GET", ConfigPath, [this](const RecordedRequest&) { return m_reply(); });
        m_platform.reply("GET", "/mobileapp/ping", PlatformDouble::envelope(0));
    }

    void init()
    {
        // Storage gets a name of its own and is initialised before entries are removed. An
        // AppConfig entry left by the previous test would act as a fallback and hide the starting
        // values.
        Storage::resetForTest(QStringLiteral("kolvanedisk-tst-init-app-config"));
        runTask(Storage::init());
        runTask(Storage::remove(QStringLiteral("AppConfig")));
        runTask(TokenService::clearData());
        ConstConfig::resetForTest();
        GlobalData::resetForTest();
        LoggerManager::resetForTest(true);
        // A test may have moved the server to FreshSalt, which no longer matches the salt the
        // client starts with.
        m_platform.setSalt(StartSalt);
        m_platform.clearRecords();
        m_reply = [] { return sealed(freshConfig()); };
    }

    void cleanupTestCase()
    {
        runTask(Storage::remove(QStringLiteral("AppConfig")));
        runTask(TokenService::clearData());
        // The host was given the address of m_preferences. Members are destroyed in reverse order
        // of declaration, which would end m_preferences first, so the host is released here while
        // the object still exists.
        m_host.reset();
    }

    void aFreshConfigurationIsAppliedAndSaved()
    {
        // A session exists before the call, so the checks below can show that the token in the
        // configuration reply does not replace token-of-42 in memory or in storage.
        runTask(ConstantUserId::setData(42));
        runTask(TokenService::setData(QStringLiteral("token-of-42")));
        QVERIFY(runTask(InitAppConfig::initEncrypt()));

        // value(0) yields an empty record when no request was accepted, so the query comparison
        // fails instead of reading past the list.
        const RecordedRequest request = m_platform.acceptedTo(ConfigPath).value(0);
        QCOMPARE(request.query, (QList<QPair<QString, QString>> { { "app", "kolvane" } }));
        QCOMPARE(ConstConfig::Encrypt, FreshSalt);
        QCOMPARE(ConstConfig::CdnReferer, QStringLiteral("https://fresh.example/"));
        QCOMPARE(ConstConfig::TximAppId, 1400000042);
        QCOMPARE(GlobalData::userId, 42);
        QCOMPARE(GlobalData::token, std::optional<QString>(QStringLiteral("token-of-42")));
        QCOMPARE(Storage::getData(QStringLiteral("MyToken")), std::optional<Json>("token-of-42"));
        // Polled, because the test does not count on the save being finished when initEncrypt()
        // returns.
        QTRY_VERIFY(Storage::getData(QStringLiteral("AppConfig")).has_value());
        // The expected side passes through AppConfigData too: what is saved is the model's own
        // JSON, not the received text.
        QVERIFY(*Storage::getData(QStringLiteral("AppConfig")) == AppConfigData::fromJson(freshConfig()).toJson());

        // From now on the server expects the new salt, and the client uses it.
        m_platform.setSalt(FreshSalt);
        HttpsClient client;
        QVERIFY(runTask(client.get(QStringLiteral("mobileapp/ping"))).has_value());
        // init() cleared the records, so this covers the configuration request under the old salt
        // as well as the ping under the new one.
        QVERIFY(m_platform.rejected().isEmpty());
    }

    void theConfigurationReplysTokenStartsNoSession()
    {
        QVERIFY(runTask(InitAppConfig::initEncrypt()));
        QCOMPARE(ConstConfig::Encrypt, FreshSalt);
        QVERIFY(!Storage::getData(QStringLiteral("MyToken")).has_value());
        QVERIFY(!runTask(TokenService::isUserLoggedIn()));
    }

    // Nine faults, each with and without a saved copy, make 18 rows. The names are compared as
    // strings in the test below; one without a branch there would get the good configuration and
    // fail at the check on fresh.
    void faultsFallBackToTheSavedCopy_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("savedCopy");
        const QStringList faults { "unreachable", "code 1", "tag mismatch", "short payload", "bad base64",
            "no AllowPay", "CloudPricePerGB real", "TximAppId not decimal", "not an object" };
        for (const QString& fault : faults) {
            QTest::newRow(qPrintable(fault + ", saved copy")) << fault << true;
            QTest::newRow(qPrintable(fault + ", nothing saved")) << fault << false;
        }
    }
    void faultsFallBackToTheSavedCopy()
    {
        QFETCH(QString, fault);
        QFETCH(bool, savedCopy);
        if (savedCopy)
            saveCopy(QStringLiteral("saved-salt"));
        runTask(ConstantUserId::setData(7));
        // Faults of the envelope or payload return early. Faults of a single field edit the good
        // configuration and fall through to sealed(), so everything but that field stays valid.
        m_reply = [fault]() -> SandboxResponse {
            Json config = freshConfig();
            if (fault == "code 1")
                return PlatformDouble::json(PlatformDouble::envelope(1, nullptr, "维护中"));
            if (fault == "tag mismatch") {
                // Flipping the lowest bit of the last byte keeps the length and leaves the Base64
                // valid, so the damage lies in the encrypted bytes alone.
                QByteArray raw = QByteArray::fromBase64(PayloadCipher::encrypt("{}", ConfigKey));
                raw[raw.size() - 1] = char(raw[raw.size() - 1] ^ 1);
                return PlatformDouble::json(PlatformDouble::envelope(0, raw.toBase64().toStdString()));
            }
            if (fault == "short payload")
                return PlatformDouble::json(PlatformDouble::envelope(0, QByteArray("short").toBase64().toStdString()));
            if (fault == "bad base64")
                return PlatformDouble::json(PlatformDouble::envelope(0, "###"));
            // Decrypts and parses without error, but the top level is an array.
            if (fault == "not an object")
                return PlatformDouble::json(
                    PlatformDouble::envelope(0, PayloadCipher::encrypt("[1,2]", ConfigKey).toStdString()));
            if (fault == "no AllowPay")
                config.erase("AllowPay");
            // dump() keeps the decimal point of 5.0, so the value arrives as a real although it is
            // whole.
            if (fault == "CloudPricePerGB real")
                config["CloudPricePerGB"] = 5.0;
            // Starts with digits on purpose: a parser that stopped at the first other character
            // would accept it as 14000.
            if (fault == "TximAppId not decimal")
                config["TximAppId"] = "14000x";
            return sealed(config);
        };
        // Here the client is pointed away from the double and m_reply is not called; the settings
        // are reset to pick up the new address.
        if (fault == "unreachable") {
            qputenv("KOLVANE_SERVER_URL", "https://127.0.0.1:9/");
            Settings::resetForTest();
        }
        MessageCapture console;
        const bool fresh = runTask(InitAppConfig::initEncrypt());
        // Restored before the first check, since a failing QVERIFY returns from the function at
        // once and would leave later tests with the dead address.
        qputenv("KOLVANE_SERVER_URL", m_platform.baseUrl().toString().toUtf8());
        Settings::resetForTest();

        QVERIFY(!fresh);
        QVERIFY2(console.contains(QStringLiteral("InitAppConfig initEncrypt error: ")),
            qPrintable(console.lines().join('\n')));
        QCOMPARE(ConstConfig::Encrypt, savedCopy ? QStringLiteral("saved-salt") : StartSalt);
        QCOMPARE(ConstConfig::TximAppId, savedCopy ? 1400000007 : 1400000001);
        // The user set before the call survives the failure. The token is expected to be an empty
        // string, not an absent value, although GlobalData::resetForTest() leaves it absent.
        QCOMPARE(GlobalData::userId, 7);
        QCOMPARE(GlobalData::token, std::optional<QString>(QString()));
    }

    void aConfigurationThatIsNotJsonKeepsItsSecretsOutOfTheLog()
    {
        // Cut inside the drive secret: the parser's complaint must not quote it.
        const std::string text = freshConfig().dump();
        const std::string secret = "sandbox-drive-secret";
        // Keeps the text up to and including the secret, so the JSON breaks off right behind it.
        // The secret must occur in the sample, or the check on the console would prove nothing.
        const QByteArray cut = QByteArray::fromStdString(text.substr(0, text.find(secret) + secret.size()));
        m_reply = [cut] {
            return PlatformDouble::json(PlatformDouble::envelope(0, PayloadCipher::encrypt(cut, ConfigKey).toStdString()));
        };
        MessageCapture console;
        QVERIFY(!runTask(InitAppConfig::initEncrypt()));
        QVERIFY(console.contains(QStringLiteral("InitAppConfig initEncrypt error: ")));
        QVERIFY2(!console.contains(QString::fromStdString(secret)), qPrintable(console.lines().join('\n')));
        QCOMPARE(ConstConfig::Encrypt, StartSalt);
    }

    // Only TximAppId is unusable in this copy; its salt could be applied. Encrypt staying at
    // StartSalt shows that a copy is taken whole or not at all.
    void aSavedCopyThatCannotBeAppliedLeavesTheValues()
    {
        Json saved = AppConfigEndpoint::sample("bad-saved", "https://saved.example/", 1);
        saved["TximAppId"] = "not a number";
        runTask(Storage::setData(QStringLiteral("AppConfig"), saved));
        m_reply = [] { return PlatformDouble::json(PlatformDouble::envelope(1)); };
        MessageCapture console;
        QVERIFY(!runTask(InitAppConfig::initEncrypt()));
        QCOMPARE(ConstConfig::Encrypt, StartSalt);
        QVERIFY(console.contains(QStringLiteral("InitAppConfig initEncrypt error: ")));
    }

    void realsAreKeptAsReals_data()
    {
        // The column holds JSON text, so the inner quotes make the first row a string and the
        // second a number. An empty text means that the key is erased.
        QTest::addColumn<QString>("value");
        QTest::addColumn<double>("kept");
        QTest::newRow("text") << "\"12.5\"" << 12.5;
        QTest::newRow("number") << "12.5" << 12.5;
        QTest::newRow("not a number") << "\"abc\"" << 0.0;
        QTest::newRow("missing") << "" << 0.0;
    }
    void realsAreKeptAsReals()
    {
        QFETCH(QString, value);
        QFETCH(double, kept);
        m_reply = [value] {
            Json config = freshConfig();
            if (value.isEmpty())
                config.erase("AssistantPrice");
            else
                config["AssistantPrice"] = Json::parse(value.toStdString());
            return sealed(config);
        };
        QVERIFY(runTask(InitAppConfig::initEncrypt()));
        QTRY_VERIFY(Storage::getData(QStringLiteral("AppConfig")).has_value());
        const Json saved = *Storage::getData(QStringLiteral("AppConfig"));
        // Checks the stored type as well as the value: a missing or unreadable price must be saved
        // as the real 0.0, not as an integer zero.
        QVERIFY(saved["AssistantPrice"].is_number_float());
        QCOMPARE(saved["AssistantPrice"].get<double>(), kept);
    }
};

KOLVANE_TEST_CLASS(TestInitAppConfig)
#include "tst_init_app_config.moc"
