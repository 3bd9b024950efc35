/*
 * Follows an upload from a file on disk to the public address it gets back. The service asks the
 * platform double for credentials when it holds no usable client, then puts the bytes into the
 * store double, which keeps them by key; the cases read the records of both to see what was sent.
 * The service, the session token, the log and the clock are shared by the whole process, so init()
 * sets them up afresh before each case. Time is moved by assigning m_now, not by waiting.
 */
#include "MemoryPreferences.h"
#include "MessageCapture.h"
#include "ObjectStoreDouble.h"
#include "PlatformDouble.h"
#include "SuiteMain.h"
#include "TestObjectStore.h"
#include "TestPlatform.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "models/upload/OssAuthModel.h"
#include "services/core/Clock.h"
#include "services/core/GlobalData.h"
#include "services/core/LogRedactor.h"
#include "services/core/LoggerManager.h"
#include "services/core/Storage.h"
#include "services/core/TokenService.h"
#include "services/upload/OSSUploadService.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using Json = nlohmann::ordered_json;

namespace {
QString storedToken()
{
    // Read from storage directly, not through TokenService, so the check sees what was kept there.
    // A missing or non-string value gives an empty string.
    const auto value = Storage::getData(TokenService::TokenKey);
    return value && value->is_string() ? QString::fromStdString(value->get<std::string>()) : QString();
}
} // namespace

// The upload service against the platform's and the store's doubles: the
// credentials call, the object key, the signed PUT and the rebuild rule.
class TestOssUploadService : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPluginHost> m_host;
    // The host is given this object's address but is declared before it, so by member order this
    // would be destroyed first. cleanupTestCase() drops the host while this is still alive.
    MemoryPreferences m_preferences;
    PlatformDouble m_platform { QStringLiteral("salt-oss") };
    ObjectStoreDouble m_store;
    QTemporaryDir m_dir;
    // The clock's function reads this member on each call, so assigning to it moves the time at
    // once.
    QDateTime m_now;

    QString fileWith(const QString& name, const QByteArray& bytes)
    {
        // A file of the same name is overwritten, and a subfolder in the name must exist already.
        // The QFile closes when it goes out of scope, so the bytes are on disk by the time the
        // caller uses the path.
        QFile file(m_dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    }

    // QCoro tasks start when called, so a call that nobody awaits still sets the upload going, and
    // the test watches the counters. The path is taken by value because the coroutine outlives the
    // caller's temporary; the two counters must outlive the coroutine. done counts every end,
    // stored only the uploads that gave an address.
    static QCoro::Task<> uploadInto(QString path, int* done, int* stored)
    {
        const std::optional<QString> url = co_await OSSUploadService::instance().uploadImage(path);
        ++*done;
        if (url)
            ++*stored;
    }

    // Building a client costs one credentials request, so this count tells whether the client was
    // built again or reused.
    qsizetype credentialCalls() const { return m_platform.acceptedTo(ObjectStoreDouble::CredentialsPath).size(); }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(useTestPlatform(m_platform, &error), qPrintable(error));
        QVERIFY2(useTestObjectStore(m_store, &error), qPrintable(error));
        m_host = TestPluginHost::withStorage(&m_preferences, QStringLiteral("kolvanedisk-tst-oss-upload"));
    }

    void init()
    {
        GlobalData::resetForTest();
        GlobalData::userId = 10001;
        OSSUploadService::resetForTest();
        LoggerManager::resetForTest(true);
        LogRedactor::resetForTest();
        // Starts at the real date and then stands still, so the day in the object key cannot
        // change while a case runs.
        m_now = QDateTime::currentDateTime();
        Clock::setForTest([this] { return m_now; });
        m_platform.clearRecords();
        m_store.clear();
        // Set again for each case, because credentialsThatDoNotReadGiveNothing() puts its own
        // answer on the same path.
        m_store.serveCredentials(m_platform);
        runTask(TokenService::setData(QStringLiteral("tok-session")));
    }

    // The clock's function captures this object, so it is taken out after each case, also after
    // one that failed.
    void cleanup() { Clock::setForTest({}); }

    void cleanupTestCase()
    {
        runTask(TokenService::clearData());
        m_host.reset();
    }

    void anUploadGivesThePublicAddressOfItsContent()
    {
        const QByteArray bytes = "a picture's bytes";
        const QString path = fileWith(QStringLiteral("IMG.001.JPG"), bytes);
        const std::optional<QString> url = runTask(OSSUploadService::instance().uploadImage(path));
        QVERIFY2(url, qPrintable(m_store.refusals().join('\n')));

        // The key is the day, the MD5 of the bytes in lower-case hex and the suffix after the last
        // dot with its case kept: IMG.001.JPG gives .JPG, and nothing else of the name goes in.
        const QString key = QStringLiteral("resource/uploads/") + m_now.date().toString("yyyyMMdd") + '/'
            + QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex() + ".JPG";
        QCOMPARE(*url, QStringLiteral("https://kolvane-brenmo.") + m_store.endpoint() + '/' + key);
        QCOMPARE(m_store.objects().value(key).body, bytes);
        // These bytes are plain text, so the type comes from the key's suffix.
        QCOMPARE(m_store.objects().value(key).contentType, QByteArray("image/jpeg"));

        const QList<RecordedRequest> asked = m_platform.acceptedTo(ObjectStoreDouble::CredentialsPath);
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked.first().query, (QList<QPair<QString, QString>> { { "user_id", "10001" } }));
        // The token from init() must come through the credentials call unchanged.
        QCOMPARE(storedToken(), QStringLiteral("tok-session"));
    }

    void twoFilesOfOneNameDoNotShareAKey()
    {
        // fileWith() makes no folders, so both must be there before it is called.
        QDir().mkpath(m_dir.filePath("a"));
        QDir().mkpath(m_dir.filePath("b"));
        const auto first = runTask(OSSUploadService::instance().uploadImage(fileWith("a/IMG_0001.JPG", "first")));
        const auto second = runTask(OSSUploadService::instance().uploadImage(fileWith("b/IMG_0001.JPG", "second")));
        // The same bytes as the first file under another name: they land on the first key again,
        // which leaves two objects after three uploads.
        const auto again = runTask(OSSUploadService::instance().uploadImage(fileWith("a/copy.JPG", "first")));
        QVERIFY(first && second && again);
        QVERIFY(*first != *second);
        QCOMPARE(m_store.objects().size(), 2);
        QVERIFY(again->endsWith(first->section('/', -1)));
    }

    // A batch started at once sends four at a time; the others wait their
    // turn without a request, then all arrive.
    void aBatchSendsAtMostFourAtOnce()
    {
        OSSUploadService& service = OSSUploadService::instance();
        const int batch = OSSUploadService::MaxRunningPuts + 3;
        int done = 0;
        int stored = 0;
        // Each file has its own length, 1000 + i bytes, and so its own hash and key. Equal bytes
        // would share one key and the object count at the end would fall short of the batch.
        for (int i = 0; i < batch; ++i)
            uploadInto(fileWith(QStringLiteral("batch%1.jpg").arg(i), QByteArray(1000 + i, 'b')), &done, &stored);
        // The event loop has not run since the calls, so this sees the state right after the
        // start: the slots are taken and the three extra uploads are queued.
        QCOMPARE(service.runningPuts(), OSSUploadService::MaxRunningPuts);
        QCOMPARE(service.waitingPuts(), 3);
        int mostRunning = 0;
        // The expression is evaluated again between turns of the event loop, so it serves both as
        // the end condition and as the sampler of the highest running count.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                mostRunning = std::max(mostRunning, service.runningPuts());
                return done == batch;
            }(),
            20000);
        QCOMPARE(stored, batch);
        QCOMPARE(mostRunning, OSSUploadService::MaxRunningPuts);
        QCOMPARE(m_store.objects().size(), batch);
        QCOMPARE(service.runningPuts(), 0);
        QCOMPARE(service.waitingPuts(), 0);
    }

    void theObjectKey_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key");
        const QString md5 = QStringLiteral("0123456789abcdef0123456789abcdef");
        QTest::newRow("last dot, case kept") << "/x/IMG.001.JPG"
                                             << "resource/uploads/20240305/" + md5 + ".JPG";
        QTest::newRow("no extension") << "/x/picture"
                                      << "resource/uploads/20240305/" + md5;
        // A search for the last dot over the whole path would take ".y/picture" for the suffix
        // here.
        QTest::newRow("dot in the folder only") << "/x.y/picture"
                                                << "resource/uploads/20240305/" + md5;
    }

    void theObjectKey()
    {
        QFETCH(QString, path);
        QFETCH(QString, key);
        // The hash goes in with upper-case letters and must come out in lower case, while the
        // suffix keeps its case.
        QCOMPARE(OSSUploadService::objectKey(path, "0123456789ABCDEF0123456789abcdef", QDate(2024, 3, 5)), key);
    }

    void theContentTypeFollowsTheBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("type");
        // The length is given because the data holds zero bytes: built from the bare literal, the
        // array would end after the first 8.
        const QByteArray png("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        QTest::newRow("png under .jpg") << png << "k/a.jpg" << QByteArray("image/png");
        // Bytes that are not known as a picture fall back to the key's suffix, and the next row,
        // with no suffix either, to the general binary type.
        QTest::newRow("text under .jpg") << QByteArray("hello") << "k/a.jpg" << QByteArray("image/jpeg");
        QTest::newRow("no extension") << QByteArray("hello") << "k/abc" << QByteArray("application/octet-stream");
    }

    void theContentTypeFollowsTheBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, key);
        QFETCH(QByteArray, type);
        QCOMPARE(OSSUploadService::contentTypeOf(fileWith("sniffed", bytes), key), type);
    }

    void theClientIsRebuiltAt55Minutes_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<bool>("rebuilt");
        // The limit itself already counts as due: at 3299 seconds the client is kept, at 3300 it
        // is rebuilt.
        QTest::newRow("54:59") << 54 * 60 + 59 << false;
        QTest::newRow("55:00") << 55 * 60 << true;
    }

    void theClientIsRebuiltAt55Minutes()
    {
        QFETCH(int, seconds);
        QFETCH(bool, rebuilt);
        const QDateTime start = m_now;
        QVERIFY(runTask(OSSUploadService::instance().uploadImage(fileWith("one.png", "1"))));
        QCOMPARE(credentialCalls(), 1);
        m_now = start.addSecs(seconds);
        QVERIFY(runTask(OSSUploadService::instance().uploadImage(fileWith("two.png", "2"))));
        QCOMPARE(credentialCalls(), rebuilt ? 2 : 1);
        // The client carries the time it was built, taken from the same clock: a reused one still
        // says start, a rebuilt one the moved m_now.
        QCOMPARE(*OSSUploadService::instance().clientTime(), rebuilt ? m_now : start);
    }

    void expiredCredentialsAreReplacedFirst()
    {
        const QDateTime built = QDateTime::fromSecsSinceEpoch(1700000000);
        // The arguments are the build time, the expiry and the present. Ten minutes in, with an
        // hour to run, the client stays.
        QVERIFY(!OSSUploadService::needsRebuild(built, built.addSecs(3600), built.addSecs(600)));
        // Just as young, but the expiry is reached to the second, and that alone calls for a
        // rebuild.
        QVERIFY(OSSUploadService::needsRebuild(built, built.addSecs(600), built.addSecs(600)));
        // With no build time there is no client yet, so one is due.
        QVERIFY(OSSUploadService::needsRebuild(std::nullopt, QDateTime(), built));
        // An invalid expiry is no reason to rebuild; the age of 60 seconds decides.
        QVERIFY(!OSSUploadService::needsRebuild(built, QDateTime(), built.addSecs(60)));
    }

    void credentialsThatDoNotReadGiveNothing_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("line");
        Json data = ObjectStoreDouble::credentialsJson(ObjectStoreDouble::Credentials());
        // The field's name has a space in it. erase() with another spelling would remove nothing,
        // and the row would send a good reply.
        data.erase("access KeySecret");
        const auto dump = [](const Json& j) { return QByteArray::fromStdString(j.dump()); };
        QTest::newRow("no secret") << dump(PlatformDouble::envelope(0, data, {}, "tok-new"))
                                   << "\"access KeySecret\" is missing";
        QTest::newRow("refused") << dump(PlatformDouble::envelope(1, nullptr, "无权限")) << "无权限";
    }

    void credentialsThatDoNotReadGiveNothing()
    {
        QFETCH(QByteArray, reply);
        QFETCH(QString, line);
        // This takes the place of the answer set in init(). The reply is captured by value because
        // the handler stays registered after this function returns.
        m_platform.on("GET", ObjectStoreDouble::CredentialsPath,
            [reply](const RecordedRequest&) { return SandboxResponse::json(reply); });
        MessageCapture console;
        QCOMPARE(runTask(OSSUploadService::instance().uploadImage(fileWith("x.jpg", "x"))), std::optional<QString>());
        // Two lines are expected: the credentials step names the cause, then the upload reports
        // that it has no client.
        QVERIFY(console.contains(QStringLiteral("获取阿里云上传授权失败: ") + line));
        QVERIFY(console.contains(QStringLiteral("阿里云上传图片失败: OSS客户端初始化失败")));
        QVERIFY(!OSSUploadService::instance().hasClient());
        QVERIFY(m_store.server().requests().isEmpty());
    }

    void theSecretAndTokenNeverReachTheLog()
    {
        MessageCapture console;
        QVERIFY(runTask(OSSUploadService::instance().uploadImage(fileWith("x.jpg", "x"))));
        // A refused put logs its error too.
        m_now = m_now.addSecs(56 * 60);
        // 56 minutes is past the 55-minute rule, so the second upload has to ask again and
        // receives these credentials instead of using the old client.
        m_store.serveCredentials(m_platform, -60);
        QVERIFY(!runTask(OSSUploadService::instance().uploadImage(fileWith("y.jpg", "y"))));
        const ObjectStoreDouble::Credentials issued = m_store.lastIssued();
        // Finding both outcomes proves that the capture works, so the search below does not pass
        // merely because nothing was logged.
        QVERIFY(console.contains(QStringLiteral("阿里云上传图片成功: ")));
        QVERIFY(console.contains(QStringLiteral("阿里云上传图片失败: ")));
        for (const QString& text : console.lines()) {
            QVERIFY(!text.contains(issued.accessKeySecret));
            QVERIFY(!text.contains(issued.securityToken));
        }
    }

    void theCredentialRecordsRoundTrip()
    {
        const Json reply = Json::parse(R"({"code":0,"data":{"accessKeyId":"id","access KeySecret":"s",
            "securityToken":"t","expiration":"2026-12-16T15:00:00Z"},"exdata":null,"message":"","time":1,"token":null})");
        const OssAuthModel model = OssAuthModel::fromJson(reply);
        QCOMPARE(model.data.accessKeySecret, QStringLiteral("s"));
        QVERIFY(!model.token);
        // ordered_json keeps the fields in the order they came, so equal text means that the
        // order, the name with the space and the nulls all survive the round trip.
        QCOMPARE(model.toJson().dump(), reply.dump());
    }
};

KOLVANE_TEST_CLASS(TestOssUploadService)
#include "test_oss_upload_service.moc"
