#include "DiskScan.h"
#include "MessageCapture.h"
#include "PreferencesPlugin.h"
#include "SuiteMain.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "services/core/Storage.h"

#include <QDirIterator>
#include <QFile>
#include <QTest>

using nlohmann::ordered_json;

namespace {
const QByteArray Secret = "token-secret-no-keyring-5150";

} // namespace

// With no Secret Service reachable, the protected values live in memory for
// the run, one warning says so, and no file ever receives them.
class TestStorageWithoutKeyring : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPluginHost> m_host;

private Q_SLOTS:
    void initTestCase()
    {
        // Before anything opens the session bus.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/kolvane-no-bus");
        QFile::remove(PreferencesPlugin::filePath());
        m_host = std::make_unique<TestPluginHost>();
    }

    void protectedValuesStayInMemoryWithOneWarning()
    {
        MessageCapture console;
        Storage::resetForTest(QStringLiteral("kolvanedisk-tst-no-keyring"));
        runTask(Storage::init());
        QVERIFY(!Storage::credentialStoreAvailable());

        // Writes that did not reach the store say so, and the run keeps the values.
        QVERIFY(!runTask(Storage::setData("MyToken", Secret.toStdString())));
        QVERIFY(!runTask(
            Storage::setData("TransferList", ordered_json::array({ { { "accessToken", Secret.toStdString() } } }))));
        QVERIFY(runTask(Storage::setData("MyUserId", 8)));
        QCOMPARE(Storage::getData("MyToken"), std::optional<ordered_json>(Secret.toStdString()));
        QVERIFY(!Storage::isStored("MyToken"));
        QVERIFY(Storage::isStored("MyUserId"));

        const QStringList warnings = console.linesStartingWith("凭据存储不可用");
        QCOMPARE(warnings.size(), 1);
        QVERIFY(warnings.first().contains("MyToken"));
        const QStringList failures = console.linesStartingWith("存储数据失败: ");
        QCOMPARE(failures.size(), 2);
        QVERIFY(failures.first().contains("MyToken"));
        QVERIFY(!console.contains(QString::fromLatin1(Secret)));

        QVERIFY(QFile::exists(PreferencesPlugin::filePath()));
        QCOMPARE(filesHolding(Secret), QStringList());

        // A new run starts without them; plain values are still there.
        Storage::resetForTest(QStringLiteral("kolvanedisk-tst-no-keyring"));
        runTask(Storage::init());
        QVERIFY(!Storage::getData("MyToken").has_value());
        QCOMPARE(Storage::getData("MyUserId"), std::optional<ordered_json>(8));
        // A removal that cannot reach the store is no success either.
        QVERIFY(!runTask(Storage::remove("MyToken")));
    }
};

KOLVANE_TEST_CLASS(TestStorageWithoutKeyring)
#include "tst_storage_without_keyring.moc"
