/*
 * Checks the values a process keeps in GlobalData and ConstConfig: their defaults, change signals
 * and reset, the settings loaded into them, and the device id derived from the machine id. Qt Test
 * runs the slots in the order of declaration, and the test of the defaults depends on coming
 * first, before others alter the static state. The device tests script the "info" answer, run
 * InitDeviceInfo::call() and read the outcome from ConstConfig.
 */
#include "ScriptedPlugin.h"
#include "SuiteMain.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "services/core/ConstConfig.h"
#include "services/core/GlobalData.h"
#include "services/core/InitDeviceInfo.h"
#include "services/core/Settings.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace kolvane::channels;

class TestProcessValues : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPluginHost> m_host;
    // Answers in place of the device information plugin; a test sets its "info" reply before
    // making the call.
    ScriptedPlugin m_device;

private Q_SLOTS:
    void initTestCase()
    {
        m_host = std::make_unique<TestPluginHost>();
        m_host->replace(plugin::DeviceInfo, &m_device);
    }

    // The values a run starts with, as this process got them: nothing has
    // reset them, so a wrong starting value cannot hide behind the reset.
    void theRunStartsWithNobodySignedIn()
    {
        QCOMPARE(GlobalData::userId, qint64(0));
        QVERIFY(!GlobalData::token.has_value());
        QVERIFY(!GlobalData::myUserInfo.has_value());
        QVERIFY(!GlobalData::isOverdue);
        QVERIFY(!GlobalData::isCloudSpaceFull);
        QVERIFY(!GlobalData::sellerWatermarkImage.has_value());
        QCOMPARE(GlobalData::baiduDiskVipType, 0);
        QCOMPARE(GlobalData::province().value(), QString());
        QCOMPARE(GlobalData::city().value(), QString());
        // Unlike the other numbers here, this one does not start at zero; the reset test below
        // expects the same 238.
        QCOMPARE(GlobalData::latestLocationId().value(), qint64(238));
        QCOMPARE(GlobalData::tximTotalUnreadMessageCount().value(), qint64(0));
        QCOMPARE(GlobalData::tximTotalUnreadFriendApplicationCount().value(), qint64(0));
        QCOMPARE(GlobalData::allowedExtensions.size(), 11);
        QCOMPARE(GlobalData::allowedExtensions.first(), QStringLiteral("jpg"));
        QCOMPARE(GlobalData::allowedExtensions.last(), QStringLiteral("raw"));
        QCOMPARE(ConstConfig::TximAppId, qint64(0));
        QCOMPARE(ConstConfig::platform, QString());
        QCOMPARE(ConstConfig::deviceId, QStringLiteral("unknown"));
    }

    void changesAreAnnouncedAndTheResetGoesBackToTheStart()
    {
        // The spy has to exist before the value is set, since it records just the signals sent
        // after its creation.
        QSignalSpy changed(&GlobalData::tximTotalUnreadMessageCount(), &ObservableInt::changed);
        GlobalData::tximTotalUnreadMessageCount().setValue(3);
        QCOMPARE(changed.size(), 1);
        GlobalData::userId = 5;
        GlobalData::token = QStringLiteral("t");
        // Each value checked after the reset is first moved off its start; otherwise a reset that
        // did nothing would pass.
        GlobalData::latestLocationId().setValue(1);
        GlobalData::resetForTest();
        QCOMPARE(GlobalData::userId, qint64(0));
        QVERIFY(!GlobalData::token.has_value());
        QCOMPARE(GlobalData::latestLocationId().value(), qint64(238));
        QCOMPARE(GlobalData::tximTotalUnreadMessageCount().value(), qint64(0));
    }

    void startingValuesComeFromTheSettings()
    {
        qputenv("KOLVANE_SALT", "start-salt");
        qputenv("KOLVANE_REFERER", "https://ref.example/");
        qputenv("KOLVANE_CHAT_APP_ID", "1400000001");
        // The order matters: environment first, then the settings reset, then the load, so that no
        // value read earlier is used.
        Settings::resetForTest();
        ConstConfig::loadStartingValues();
        QCOMPARE(ConstConfig::Encrypt, QStringLiteral("start-salt"));
        QCOMPARE(ConstConfig::CdnReferer, QStringLiteral("https://ref.example/"));
        // Set as text in the environment, compared here as a 64-bit integer.
        QCOMPARE(ConstConfig::TximAppId, qint64(1400000001));
    }

    void theDeviceIdIsDerivedFromTheMachineId_data()
    {
        // A QVariant can tell an empty machine id from none: QVariant("") puts an empty entry into
        // the reply, while an invalid QVariant leaves the key out. Both must end in "unknown".
        QTest::addColumn<QVariant>("machineId");
        QTest::addColumn<bool>("derived");
        QTest::newRow("machine id") << QVariant("4c4c4544004a3510804ab2c04f4b3232") << true;
        QTest::newRow("empty") << QVariant("") << false;
        QTest::newRow("none") << QVariant() << false;
    }
    void theDeviceIdIsDerivedFromTheMachineId()
    {
        QFETCH(QVariant, machineId);
        QFETCH(bool, derived);
        m_device.on("info", [machineId](const QVariantList&) {
            QVariantMap info { { "hostName", "desk" } };
            if (machineId.isValid())
                info.insert("machineId", machineId);
            return ChannelReply::success(info);
        });
        QVERIFY(runTask(InitDeviceInfo::call()));
        // The scripted reply names no platform, yet this text is expected in every row, whether or
        // not an id could be derived.
        QCOMPARE(ConstConfig::platform, QStringLiteral("mac"));
        if (!derived) {
            QCOMPARE(ConstConfig::deviceId, QStringLiteral("unknown"));
            return;
        }
        // The form of a version 4 GUID in capitals: the third group starts with 4, the fourth with
        // 8, 9, A or B.
        static const QRegularExpression guid("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");
        QVERIFY2(guid.match(ConstConfig::deviceId).hasMatch(), qPrintable(ConstConfig::deviceId));
        QVERIFY(!ConstConfig::deviceId.contains(machineId.toString(), Qt::CaseInsensitive));
        // Stable for the machine, different for another one.
        QCOMPARE(InitDeviceInfo::appSpecificId(machineId.toByteArray()), ConstConfig::deviceId);
        // Rules out a constant, which would satisfy the pattern and the comparison above.
        QVERIFY(InitDeviceInfo::appSpecificId("another-machine") != ConstConfig::deviceId);
    }

    void aFailedDeviceQueryIsReported()
    {
        m_device.on("info", [](const QVariantList&) { return ChannelReply::failure("no device information"); });
        // A leftover id shows that a failed query overwrites the value with "unknown" and does not
        // merely leave it alone.
        ConstConfig::deviceId = QStringLiteral("stale");
        QVERIFY(!runTask(InitDeviceInfo::call()));
        QCOMPARE(ConstConfig::deviceId, QStringLiteral("unknown"));
    }

    void theRealHostGivesADerivedId()
    {
        // No plugin is replaced in this host, so the id depends on the machine running the test;
        // hence the check asks just for a successful call and a text that is not empty.
        TestPluginHost host;
        QVERIFY(runTask(InitDeviceInfo::call()));
        QVERIFY(!ConstConfig::deviceId.isEmpty());
    }
};

KOLVANE_TEST_CLASS(TestProcessValues)
#include "tst_process_values.moc"
