/*
 * Plays one session through sign-in, saved configuration, a failed request and log lines, then
 * searches files and console output for the three secrets it used. Server, trust, settings, host,
 * logger and storage are prepared before the console is captured and the first request goes out.
 * Further checks show that the secrets were really in play, so that an empty search result means
 * something.
 */
#include "DiskScan.h"
#include "MessageCapture.h"
#include "PlatformDouble.h"
#include "SuiteMain.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "models/common/ResponseEnvelope.h"
#include "services/core/ConstConfig.h"
#include "services/core/ConstantAppConfig.h"
#include "services/core/CredentialStore.h"
#include "services/core/GlobalData.h"
#include "services/core/HttpsClient.h"
#include "services/core/LoggerManager.h"
#include "services/core/Settings.h"
#include "services/core/Storage.h"
#include "services/core/TlsTrust.h"
#include "services/core/TokenService.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

using nlohmann::ordered_json;

namespace {
// Names the storage and is used again to read the credential store directly, so both must use the
// same text.
const QString AtRestService = QStringLiteral("kolvanedisk-tst-secrets-at-rest");
// The three secrets are long and distinctive, so a match in a file is not a coincidence.
const QString AtRestSalt = QStringLiteral("header-salt-at-rest-31337");
const QString Token = QStringLiteral("session-token-at-rest-27182");
const QString DriveSecret = QStringLiteral("drive-secret-at-rest-16180");

} // namespace

// A whole session of what this part of the client does — sign-in token from
// the server, saved configuration, failures, log lines — leaves no secret in
// any file or console line.
class TestSecretsAtRest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aSessionLeavesNoSecretOutsideTheCredentialStore()
    {
        PlatformDouble platform(AtRestSalt);
        QString error;
        QVERIFY2(platform.start(0, &error), qPrintable(error));
        QVERIFY2(TlsTrust::install(platform.caFile(), &error), qPrintable(error));
        platform.reply("POST", "/mobileapp/user/pass/post_login_password",
                       PlatformDouble::envelope(0, 8, {}, Token, Token.toStdString()));
        // Makes a request fail after it was sent, with the drive secret in its query.
        platform.on("GET", "/mobileapp/fail", [](const RecordedRequest&) { return SandboxResponse::statusOnly(500); });
        qputenv("KOLVANE_SERVER_URL", platform.baseUrl().toString().toUtf8());
        qputenv("KOLVANE_SALT", AtRestSalt.toUtf8());
        Settings::resetForTest();
        // The double was built with the same salt. It has to reach ConstConfig before the first
        // request, or the two sides would disagree.
        ConstConfig::loadStartingValues();

        TestPluginHost host;
        LoggerManager::resetForTest(true);
        Storage::resetForTest(AtRestService);
        runTask(Storage::init());
        // A precondition: the token is read back from the credential store at the end.
        QVERIFY(Storage::credentialStoreAvailable());
        // Capture starts ahead of the first request, so output from the sign-in and from the
        // failure is searched too.
        MessageCapture console;

        HttpsClient client;
        const auto envelope = ResponseEnvelope::read(
            runTask(client.post("/mobileapp/user/pass/post_login_password", {{"phone", "13800000000"}})));
        QVERIFY(envelope && envelope->ok());
        runTask(TokenService::setData(envelope->token));
        runTask(ConstantAppConfig::setData({{"Encrypt", AtRestSalt.toStdString()}, {"BaiduSecretKey", DriveSecret.toStdString()}}));
        QVERIFY(!runTask(client.get("mobileapp/fail", {{"access_token", DriveSecret.toStdString()}})).has_value());
        // Logs the secrets on purpose, the token and the salt as bare text and the drive secret as
        // a query parameter.
        LoggerManager::info(QStringLiteral("signed in with %1, drive %2?access_token=%3, salt %4")
                                .arg(Token, "https://pan.example/x", DriveSecret, AtRestSalt));
        LoggerManager::error(QStringLiteral("configuration: Encrypt=%1").arg(AtRestSalt));

        // Proves that the token from the sign-in was sent with a later request.
        QCOMPARE(platform.acceptedTo("mobileapp/fail").value(0).header("Authorization"), Token.toUtf8());
        // Without a log file the search below would have less to find and could pass too easily.
        QVERIFY(QFile::exists(LoggerManager::currentFilePath()));
        for (const QString& secret : {Token, AtRestSalt, DriveSecret}) {
            QCOMPARE(filesHolding(secret.toUtf8()), QStringList());
            QVERIFY2(!console.contains(secret), qPrintable(secret));
        }
        // ...while the credential store holds them for the next run.
        QCOMPARE(runTask(CredentialStore::read(AtRestService, "MyToken")).value, "\"" + Token + "\"");

        // These entries outlast the process, so they are removed here.
        runTask(TokenService::clearData());
        runTask(Storage::remove("AppConfig"));
        LoggerManager::resetForTest();
    }
};

KOLVANE_TEST_CLASS(TestSecretsAtRest)
#include "tst_secrets_at_rest.moc"
