/*
 * Tests Storage from end to end: a value is written, Storage is reset and initialised as after a
 * program restart, and the value is read back. Meanwhile the tests look behind it, into the
 * preferences file and the credential store, to see where the value went: protected keys belong in
 * the credential store alone, other keys in the file. The remaining tests cover use before init,
 * entries that are not JSON, refused writes and a credential job that finishes just as its wait
 * runs out.
 */
#include "MemoryPreferences.h"
#include "MessageCapture.h"
#include "PreferencesPlugin.h"
#include "SuiteMain.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "services/core/CredentialStore.h"
#include "services/core/Storage.h"

#include <QFile>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <qt6keychain/keychain.h>

using nlohmann::ordered_json;

namespace {
const QString Service = QStringLiteral("kolvanedisk-tst-storage");

// A missing or unreadable file gives an empty array, in which contains() finds nothing.
QByteArray preferencesFile()
{
    QFile file(PreferencesPlugin::filePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// The store over the host's real preferences file and the real credential
// store of the test session.
class TestStorage : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPluginHost> m_host;

    // Stands for a program restart: the reset drops what is held in memory and init loads again,
    // so a later read shows what was really kept.
    void restart()
    {
        Storage::resetForTest(Service);
        runTask(Storage::init());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Deleted before the host is made, so that its preferences plugin starts without values
        // from an earlier run.
        QFile::remove(PreferencesPlugin::filePath());
        m_host = std::make_unique<TestPluginHost>();
    }

    void cleanupTestCase()
    {
        // Credential entries outlive the process. A check that fails returns before its row
        // removes the entry, so leftovers are cleared here.
        for (const QString& key : Storage::ProtectedKeys)
            runTask(CredentialStore::remove(Service, key));
        m_host.reset();
    }

    void nothingWorksBeforeInit()
    {
        // Reset without the init that restart() adds, which leaves Storage in its state before
        // start-up.
        Storage::resetForTest(Service);
        MessageCapture console;
        QVERIFY(!Storage::getData("MyUserId").has_value());
        QVERIFY(!runTask(Storage::setData("MyUserId", 1)));
        QCOMPARE(console.linesStartingWith("存储数据失败: ").size(), 1);
        QVERIFY(!runTask(Storage::remove("MyUserId")));
    }

    void valuesSurviveARestart_data()
    {
        // The values are compared with dump() as text, so they have to be written in its compact
        // form, with no blanks after colons or commas.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // JSON text
        QTest::addColumn<bool>("protectedKey");
        QTest::newRow("token") << "MyToken"
                               << R"("tok-secret-000111")" << true;
        QTest::newRow("configuration") << "AppConfig"
                                       << R"({"Encrypt":"salt-secret-222","TximAppId":7})" << true;
        QTest::newRow("drive authorisation") << "BaiduDiskAuth"
                                             << R"({"access_token":"drive-secret-333"})" << true;
        QTest::newRow("transfer list") << "TransferList"
                                       << R"([{"accessToken":"drive-secret-444"}])" << true;
        QTest::newRow("text") << "MyConstantPhone"
                              << R"("13800000000")" << false;
        QTest::newRow("integer") << "MyUserId"
                                 << "42" << false;
        // b stands before a: the default nlohmann json type would sort the keys and give
        // {"a":2,"b":1}, while ordered_json keeps them as written.
        QTest::newRow("list in order") << "orders"
                                       << R"([{"b":1,"a":2}])" << false;
    }
    void valuesSurviveARestart()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(bool, protectedKey);
        restart();
        // Without a credential store, protected values would last for the run only and could not
        // survive the restart below.
        QVERIFY(Storage::credentialStoreAvailable());
        QVERIFY(runTask(Storage::setData(key, ordered_json::parse(value.toStdString()))));
        restart();
        const auto read = Storage::getData(key);
        QVERIFY(read.has_value());
        QCOMPARE(QString::fromStdString(read->dump()), value);

        const QByteArray file = preferencesFile();
        // Looks for the name of the key: a protected key must not even be mentioned in the file, a
        // plain one must be there.
        QCOMPARE(file.contains(key.toUtf8()), !protectedKey);
        if (protectedKey) {
            for (const char* secret : { "tok-secret", "salt-secret", "drive-secret" })
                QVERIFY(!file.contains(secret));
            // Read past Storage, straight from the credential store. What is kept is the JSON
            // text, so the token includes its quotation marks.
            const CredentialStore::Result kept = runTask(CredentialStore::read(Service, key));
            QCOMPARE(kept.status, CredentialStore::Status::Ok);
            QCOMPARE(kept.value, value);
        }
        // The restart that follows proves that the removal reached the lasting copy; a value
        // dropped from memory alone would come back.
        QVERIFY(runTask(Storage::remove(key)));
        restart();
        QVERIFY(!Storage::getData(key).has_value());
    }

    void textIsKeptAsAJsonString()
    {
        restart();
        QVERIFY(runTask(Storage::setData("MyConstantPhone", "a \"quoted\" 中")));
        // Two layers of escaping. The value becomes the JSON text "a \"quoted\" 中", and the file
        // escapes that text once more, so a quote turns into \" and an already escaped quote into
        // \\\".
        QVERIFY(preferencesFile().contains(R"(\"a \\\"quoted\\\" 中\")"));
        QCOMPARE(Storage::getData("MyConstantPhone"), std::optional<ordered_json>("a \"quoted\" 中"));
    }

    void readsOfWhatIsNotJsonGiveNothing()
    {
        // Set through the plugin itself, because Storage would turn the text into a valid JSON
        // string first.
        m_host->registry()
            .handler(kolvane::channels::channelOf(kolvane::channels::plugin::Preferences))
            ->handle({ "set", { "broken", "{not json" } }, [](const kolvane::channels::ChannelReply&) {});
        // A real boolean instead of JSON text; it must still be read as true.
        m_host->registry()
            .handler(kolvane::channels::channelOf(kolvane::channels::plugin::Preferences))
            ->handle({ "set", { "isShowOnlineStatus", true } }, [](const kolvane::channels::ChannelReply&) {});
        restart();
        QVERIFY(!Storage::getData("broken").has_value());
        QVERIFY(!Storage::getData("missing").has_value());
        QCOMPARE(Storage::getData("isShowOnlineStatus"), std::optional<ordered_json>(true));
    }

    // A token found in the preferences must not be taken for the session's. The test relies on the
    // credential store holding no MyToken, which valuesSurviveARestart removes at the end of its
    // row.
    void aProtectedKeyInThePlainFileIsIgnored()
    {
        m_host->registry()
            .handler(kolvane::channels::channelOf(kolvane::channels::plugin::Preferences))
            ->handle({ "set", { "MyToken", "\"planted\"" } }, [](const kolvane::channels::ChannelReply&) {});
        restart();
        QVERIFY(!Storage::getData("MyToken").has_value());
    }

    void failedWritesAreReported()
    {
        restart();
        MessageCapture console;
        // Not valid UTF-8: there is no JSON form of it.
        QVERIFY(!runTask(Storage::setData("MyConstantPhone", std::string("\xff\xfe"))));
        QCOMPARE(console.linesStartingWith("存储数据失败: ").size(), 1);

        MemoryPreferences refusing;
        refusing.failWrites = true;
        m_host->replace(kolvane::channels::plugin::Preferences, &refusing);
        QVERIFY(!runTask(Storage::setData("MyConstantPhone", "1")));
        QVERIFY(!runTask(Storage::remove("MyConstantPhone")));
        // One line from the invalid text and one from the refused setData. The failed remove adds
        // none with this prefix.
        QCOMPARE(console.linesStartingWith("存储数据失败: ").size(), 2);
        // The old host points to the local double refusing, so it is replaced while that still
        // lives. The next test gets a host with the real preferences plugin.
        m_host = std::make_unique<TestPluginHost>();
    }

    // A job's end announced in the very pass in which its wait times out:
    // the wait ends as timed out, the announcement reaches nothing that has
    // gone, and the job still ends in the store.
    void anEndAnnouncedAsTheWaitTimesOutReachesNothingGone()
    {
        const std::chrono::milliseconds usual = CredentialStore::timeout;
        auto* const job = new QKeychain::WritePasswordJob(Service);
        job->setKey(QStringLiteral("announced"));
        job->setTextData(QStringLiteral("kept"));
        // Due with the wait's own time-out and set before it, so it comes first in that pass.
        QTimer announce;
        announce.setSingleShot(true);
        // With job as the context object the connection ends when the job is destroyed, so the
        // lambda cannot run on a deleted job.
        connect(&announce, &QTimer::timeout, job, [job] { Q_EMIT job->finished(job); });
        announce.start(0);
        CredentialStore::timeout = std::chrono::milliseconds(0);
        const CredentialStore::Result waited = runTask(CredentialStore::run(job));
        // The time-out is shared by later credential calls, so it is put back before the first
        // check, which would return on failure.
        CredentialStore::timeout = usual;
        QCOMPARE(waited.status, CredentialStore::Status::Unavailable);
        QVERIFY(waited.error.startsWith(QStringLiteral("no answer from the credential store")));
        // The loop runs on and delivers the announcement; the job ends in
        // the store and goes by itself.
        const QPointer<QKeychain::Job> left(job);
        QTRY_VERIFY(left.isNull());
        const CredentialStore::Result read = runTask(CredentialStore::read(Service, QStringLiteral("announced")));
        QCOMPARE(read.status, CredentialStore::Status::Ok);
        QCOMPARE(read.value, QStringLiteral("kept"));
        // cleanupTestCase goes by Storage::ProtectedKeys, so the entry under this test's own key
        // is removed here.
        runTask(CredentialStore::remove(Service, QStringLiteral("announced")));
    }
};

KOLVANE_TEST_CLASS(TestStorage)
#include "tst_storage.moc"
