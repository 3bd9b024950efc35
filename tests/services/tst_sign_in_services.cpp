/*
 * Drives the request for a sign-in code and the login device report against a scripted platform,
 * checking the bytes sent, the toasts shown and the token kept afterwards. Replies are scripted on
 * m_platform, device and package facts on plugin doubles, and the requests that arrived are read
 * back with acceptedTo. The plugin host and Storage are set up once for the run; global data,
 * request records, the default device reply and the window are renewed for each test and data row.
 */
#include "MemoryPreferences.h"
#include "PlatformDouble.h"
#include "ScriptedPlugin.h"
#include "ShownToasts.h"
#include "SuiteMain.h"
#include "TestPlatform.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "models/common/ResponseEnvelope.h"
#include "services/core/ConstConfig.h"
#include "services/core/GlobalData.h"
#include "services/core/InitDeviceInfo.h"
#include "services/core/PassService.h"
#include "services/core/Settings.h"
#include "services/core/Storage.h"
#include "services/core/TlsTrust.h"
#include "services/core/TokenService.h"
#include "services/core/UploadLoginDeviceServe.h"
#include "widgets/overlay/Toast.h"

#include <QTest>

using namespace kolvane::channels;
using nlohmann::ordered_json;

namespace {
const QString SignInSalt = QStringLiteral("sign-in-salt");

} // namespace

class TestSignInServices : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPluginHost> m_host;
    MemoryPreferences m_preferences;
    ScriptedPlugin m_device;
    ScriptedPlugin m_package;
    PlatformDouble m_platform { SignInSalt };
    // Toasts are shown in this window and looked up there. A new one per test keeps a toast of one
    // row from being counted in the next.
    std::unique_ptr<QWidget> m_window;

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        // If this fails, initTestCase returns here and Qt Test skips the test functions, so none
        // runs without the test platform.
        QVERIFY2(useTestPlatform(m_platform, &error), qPrintable(error));
        m_host = std::make_unique<TestPluginHost>();
        // The doubles go in before Storage::init below, so that Storage meets m_preferences rather
        // than the host's own plugin.
        m_host->replace(plugin::Preferences, &m_preferences);
        m_host->replace(plugin::DeviceInfo, &m_device);
        m_host->replace(plugin::PackageInfo, &m_package);
        m_package.on("info", [](const QVariantList&) {
            return ChannelReply::success(QVariantMap { { "appName", "Ostrela" },
                { "packageName", "com.example.kolvanedisk" }, { "version", "1.4.2" }, { "buildNumber", "42" } });
        });
        Storage::resetForTest(QStringLiteral("kolvanedisk-tst-sign-in-services"));
        runTask(Storage::init());
    }

    void init()
    {
        GlobalData::resetForTest();
        // Requests are counted per test, so the records must start empty: several tests expect
        // exactly one accepted request.
        m_platform.clearRecords();
        m_platform.serveSignIn(QStringLiteral("246810"), QStringLiteral("pw123"), 10001);
        // Scripted again for each test because aMachineWithoutFirmwareNamesIsUnknown replaces the
        // "info" reply.
        m_device.on("info", [](const QVariantList&) {
            return ChannelReply::success(QVariantMap { { "vendor", "Framework" }, { "productName", "Laptop 13" },
                { "osVersion", "12" }, { "machineId", "4c4c4544004a3510804ab2c04f4b3232" } });
        });
        m_window = std::make_unique<QWidget>();
        m_window->resize(400, 500);
        m_window->show();
    }

    void cleanup() { m_window.reset(); }

    void cleanupTestCase()
    {
        // Removes the token the tests stored, while the host that Storage works through still
        // exists.
        runTask(TokenService::clearData());
        // The doubles are declared after m_host and would be destroyed before it. Ending the host
        // here means that it does not outlive the plugins it points to.
        m_host.reset();
    }

    void theCodeRequestSendsThePhoneAlone()
    {
        QVERIFY(runTask(PassService::_sendCode(QStringLiteral("13800138000"), m_window.get())));
        const QList<RecordedRequest> sent = m_platform.acceptedTo(PassService::SendCodePath);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().method, QByteArray("POST"));
        // Compared as bytes, so a further field or a blank in the JSON would fail the test.
        QCOMPARE(sent.first().body, QByteArray(R"({"phone":"13800138000"})"));
        QVERIFY(toastsShownIn(m_window.get()).isEmpty());
    }

    // Success takes a reply with status 200, code 0 and the number 0 as data; each row breaks one
    // of these. In "data as text" the value is the string "0", which does not count as 0. In "no
    // reply" the body is good but the status is 500, so the message comes from ResponseEnvelope
    // instead of the body.
    void aRefusedCodeRequestShowsItsMessage_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shown");
        QTest::newRow("data 1") << QByteArray(R"({"code":0,"data":1,"message":"发送过于频繁"})") << 200
                                << QStringLiteral("发送过于频繁");
        QTest::newRow("data as text") << QByteArray(R"({"code":0,"data":"0","message":"格式不对"})") << 200
                                      << QStringLiteral("格式不对");
        QTest::newRow("code 3") << QByteArray(R"({"code":3,"data":0,"message":"账号已冻结"})") << 200
                                << QStringLiteral("账号已冻结");
        QTest::newRow("no reply") << QByteArray(R"({"code":0,"data":0})") << 500 << ResponseEnvelope::NoReplyMessage;
    }
    void aRefusedCodeRequestShowsItsMessage()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, status);
        QFETCH(QString, shown);
        // Takes the place of the reply that serveSignIn set up in init().
        m_platform.on("POST", PassService::SendCodePath,
            [reply, status](const RecordedRequest&) { return SandboxResponse::json(reply, status); });
        QVERIFY(!runTask(PassService::_sendCode(QStringLiteral("13800138000"), m_window.get())));
        QCOMPARE(toastsShownIn(m_window.get()), QStringList { shown });
    }

    // Compares the whole report as one text, so the order of its keys is pinned along with their
    // values. The user id comes from GlobalData, the app fields from the package double and brand,
    // model and system version from the device double.
    void theDeviceReportCarriesTwelveKeysInOrder()
    {
        GlobalData::userId = 10001;
        runTask(TokenService::setData(QStringLiteral("session-token")));
        ConstConfig::deviceId = InitDeviceInfo::appSpecificId("4c4c4544004a3510804ab2c04f4b3232");
        m_platform.on("POST", UploadLoginDeviceServe::Path, [](const RecordedRequest&) {
            // The last argument is the token carried by the reply. call() is expected to store it
            // in place of session-token.
            return PlatformDouble::json(PlatformDouble::envelope(0, nullptr, {}, QStringLiteral("renewed-token")));
        });

        QVERIFY(runTask(UploadLoginDeviceServe::call()));

        const QList<RecordedRequest> sent = m_platform.acceptedTo(UploadLoginDeviceServe::Path);
        QCOMPARE(sent.size(), 1);
        const QByteArray expected
            = QByteArrayLiteral("{\"brand\":\"Framework\",\"is_physical_device\":true,\"uuid\":\"")
            + ConstConfig::deviceId.toUtf8()
            + QByteArrayLiteral("\",\"model\":\"Laptop 13\",\"user_id\":10001,\"platform\":\"mac\","
                                "\"platform_version\":\"12\",\"app_version\":\"1.4.2\","
                                "\"app_build_number\":\"42\",\"app_name\":\"Ostrela\","
                                "\"app_package_name\":\"com.example.kolvanedisk\","
                                "\"location\":\" \"}");
        QCOMPARE(sent.first().body, expected);
        // The request left before the reply came, so it still carries the old token, as it stands
        // and with no scheme word before it.
        QCOMPARE(sent.first().header("Authorization"), QByteArray("session-token"));
        // The reply's token becomes the session's.
        QCOMPARE(runTask(TokenService::getData()), QStringLiteral("renewed-token"));
    }

    // Covers two degrees of missing device facts. An empty vendor and an absent productName both
    // become "unknown"; when the plugin call fails altogether, the device id becomes "unknown"
    // too, yet the report is still sent with its twelve keys.
    void aMachineWithoutFirmwareNamesIsUnknown()
    {
        m_device.on("info", [](const QVariantList&) {
            return ChannelReply::success(QVariantMap { { "vendor", "" }, { "osVersion", "12" } });
        });
        const ordered_json fields = runTask(UploadLoginDeviceServe::getDeviceInfo());
        // The scripted reply has no machineId, so the uuid is compared with what
        // ConstConfig::deviceId holds after the call, not with a fixed text.
        QCOMPARE(QString::fromStdString(fields.dump()),
            QStringLiteral(R"({"brand":"unknown","is_physical_device":true,"uuid":"%1","model":"unknown"})")
                .arg(ConstConfig::deviceId));

        m_device.on("info", [](const QVariantList&) { return ChannelReply::failure("no device information"); });
        m_platform.reply("POST", UploadLoginDeviceServe::Path, PlatformDouble::envelope(0));
        QVERIFY(runTask(UploadLoginDeviceServe::call()));
        const ordered_json sent
            = ordered_json::parse(m_platform.acceptedTo(UploadLoginDeviceServe::Path).last().body.toStdString());
        QVERIFY(sent.size() == 12);
        QVERIFY(sent["brand"] == "unknown");
        QCOMPARE(ConstConfig::deviceId, QStringLiteral("unknown"));
    }

    // The rows differ in the status alone: with 200 the envelope is read and its code 7 refuses
    // the report, with 500 the request counts as unanswered.
    void aRefusedDeviceReportIsSilentAndKeepsTheToken_data()
    {
        QTest::addColumn<int>("status");
        QTest::newRow("refused") << 200;
        QTest::newRow("no reply") << 500;
    }
    void aRefusedDeviceReportIsSilentAndKeepsTheToken()
    {
        QFETCH(int, status);
        runTask(TokenService::setData(QStringLiteral("session-token")));
        // The refused envelope carries a token of its own, "x", so the test would notice if a
        // failed report replaced the session's token.
        m_platform.on("POST", UploadLoginDeviceServe::Path, [status](const RecordedRequest&) {
            return PlatformDouble::json(
                PlatformDouble::envelope(7, nullptr, QStringLiteral("拒绝"), QStringLiteral("x")), status);
        });
        QVERIFY(!runTask(UploadLoginDeviceServe::call()));
        QCOMPARE(runTask(TokenService::getData()), QStringLiteral("session-token"));
        // Unlike a refused code request, a refused report must leave the window without a toast.
        QVERIFY(toastsShownIn(m_window.get()).isEmpty());
    }
};

KOLVANE_TEST_CLASS(TestSignInServices)
#include "tst_sign_in_services.moc"
