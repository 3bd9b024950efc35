#include "DriveDouble.h"
#include "FileSizeLimit.h"
#include "ReadRaceCases.h"
#include "SuiteMain.h"
#include "TestDrive.h"
#include "TestTasks.h"
#include "platform/drive/DriveRestClient.h"
#include "platform/network/SingleSend.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

using kolvane::drive::DriveReply;
using kolvane::drive::DriveRestClient;

namespace {
const QString RestToken = QStringLiteral("121.drive-rest-token");
} // namespace

// The drive's REST client on the wire, where the drive double acts on a
// request and then closes the connection without an answer.
class TestDriveRestClient : public QObject {
    Q_OBJECT
    DriveDouble m_drive;
    QTemporaryDir m_dir;

    DriveReply call(const QString& operation, const DriveRestClient& client)
    {
        if (operation == "get")
            return runTask(client.get(QStringLiteral("/rest/2.0/xpan/nas"), { { "method", "uinfo" } }));
        if (operation == "form")
            return runTask(client.postForm(QStringLiteral("/rest/2.0/xpan/file"), { { "method", "create" } },
                { { "path", "/apps/Ostrela/新建" }, { "isdir", "1" }, { "rtype", "0" } }));
        if (operation == "file")
            return runTask(client.postFile(DriveDouble::UploadPath,
                { { "method", "upload" }, { "type", "tmpfile" }, { "path", "/apps/a.jpg" }, { "uploadid", "N1-0" },
                    { "partseq", "0" } },
                QStringLiteral("file"), QStringLiteral("a.jpg"), QByteArray(4096, 'j')));
        return runTask(client.download(
            m_drive.baseUrl().toString() + DriveDouble::DownloadPath.mid(1) + QStringLiteral("?path=%2Fapps%2Fa.jpg"),
            m_dir.filePath(QStringLiteral("a.jpg"))));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QString error;
        // As public servers do; the client takes HTTP/1.1 all the same.
        m_drive.server().offerHttp2();
        QVERIFY2(useTestDrive(m_drive, &error), qPrintable(error));
    }

    void init()
    {
        m_drive.addAccount(RestToken);
        QVERIFY(m_drive.putFile(RestToken, QStringLiteral("/apps/a.jpg"), "jpeg bytes"));
        m_drive.clearRecords();
        m_drive.server().loseRepliesTo({});
        m_drive.redirect({});
        m_drive.delayRepliesOf({}, 0);
        // Each case on a connection of its own, as a first request of a run.
        SingleSend::closeIdleConnections(*DriveRestClient::network());
    }

    // A write whose reply is lost went out once; a read goes once more, on a
    // new connection.
    void aLostReplyIsAFailureAndAWriteGoesOnce_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("sent");
        QTest::newRow("query") << "get"
                               << "/rest/2.0/xpan/nas" << 2;
        QTest::newRow("form") << "form"
                              << "/rest/2.0/xpan/file" << 1;
        QTest::newRow("upload part") << "file" << DriveDouble::UploadPath << 1;
        QTest::newRow("download") << "download" << DriveDouble::DownloadPath << 2;
    }
    void aLostReplyIsAFailureAndAWriteGoesOnce()
    {
        QFETCH(QString, operation);
        QFETCH(QString, path);
        QFETCH(int, sent);
        const DriveRestClient client(m_drive.baseUrl().toString(), RestToken);
        m_drive.server().loseRepliesTo({ path });
        QVERIFY(!call(operation, client).ok);
        QCOMPARE(m_drive.server().requestsTo(path).size(), sent);

        // The connection the drive closed holds nothing up.
        m_drive.server().loseRepliesTo({});
        const DriveReply next = call("get", client);
        QVERIFY2(next.ok, qPrintable(next.error));
    }

    // The drive drops an idle connection with a TLS close alert, leaving the
    // socket open, ending it, or leaving it open and silent (as a NAT that
    // forgot it does): the next read or write is answered all the same, and
    // arrives once.
    void aCallAfterTheDriveDroppedAnIdleConnection_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("path");
        QTest::addColumn<SandboxServer::IdleClose>("how");
        const QList<QPair<SandboxServer::IdleClose, const char*>> closes {
            { SandboxServer::IdleClose::AlertOnly, "close alert only" },
            { SandboxServer::IdleClose::AlertAndEnd, "close alert and end" },
            { SandboxServer::IdleClose::AlertThenSilent, "close alert, then silence" },
        };
        for (const auto& [how, name] : closes) {
            QTest::addRow("query, %s", name) << "get"
                                             << "/rest/2.0/xpan/nas" << how;
            QTest::addRow("form, %s", name) << "form"
                                            << "/rest/2.0/xpan/file" << how;
            QTest::addRow("download, %s", name) << "download" << DriveDouble::DownloadPath << how;
        }
    }
    void aCallAfterTheDriveDroppedAnIdleConnection()
    {
        QFETCH(QString, operation);
        QFETCH(QString, path);
        QFETCH(SandboxServer::IdleClose, how);
        SandboxServer& server = m_drive.server();
        server.closeIdleConnections(how, 1500);
        const auto restore
            = qScopeGuard([&server] { server.closeIdleConnections(SandboxServer::IdleClose::Never, 0); });
        const DriveRestClient client(m_drive.baseUrl().toString(), RestToken);
        const auto file = m_drive.node(RestToken, QStringLiteral("/apps/a.jpg"));
        QVERIFY(file.has_value());
        for (int round = 1; round <= 2; ++round) {
            const int dropped = server.idleClosed();
            DriveReply reply;
            if (operation == "get") {
                reply = runTask(client.get(QStringLiteral("/rest/2.0/xpan/nas"), { { "method", "uinfo" } }));
            } else if (operation == "form") {
                reply = runTask(client.postForm(QStringLiteral("/rest/2.0/xpan/file"), { { "method", "create" } },
                    { { "path", QStringLiteral("/apps/idle%1").arg(round) }, { "isdir", "1" }, { "rtype", "0" } }));
            } else {
                reply = runTask(client.download(m_drive.baseUrl().toString() + DriveDouble::DownloadPath.mid(1)
                        + QStringLiteral("?fsid=%1").arg(file->fsId),
                    m_dir.filePath(QStringLiteral("idle.jpg"))));
            }
            QVERIFY2(reply.ok, qPrintable(reply.error));
            QCOMPARE(server.requestsTo(path).size(), round);
            // The next call goes after the server dropped this one's connection
            // (a read's second try, on a connection of its own, is closed after it).
            if (round == 1)
                QTRY_VERIFY_WITH_TIMEOUT(server.idleClosed() > dropped, 10000);
        }
    }

    // A read written into a kept-alive connection the drive dropped a moment
    // ago, leaving it open and silent, goes once more on a new connection.
    void aReadIntoAConnectionTheDriveDroppedGoesAgain_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("path");
        QTest::newRow("query") << "get"
                               << "/rest/2.0/xpan/nas";
        QTest::newRow("download") << "download" << DriveDouble::DownloadPath;
    }
    void aReadIntoAConnectionTheDriveDroppedGoesAgain()
    {
        QFETCH(QString, operation);
        QFETCH(QString, path);
        SandboxServer& server = m_drive.server();
        const DriveRestClient client(m_drive.baseUrl().toString(), RestToken);
        const auto file = m_drive.node(RestToken, QStringLiteral("/apps/a.jpg"));
        QVERIFY(file.has_value());
        const auto read = [&] {
            if (operation == "get")
                return runTask(client.get(QStringLiteral("/rest/2.0/xpan/nas"), { { "method", "uinfo" } }));
            return runTask(client.download(m_drive.baseUrl().toString() + DriveDouble::DownloadPath.mid(1)
                    + QStringLiteral("?fsid=%1").arg(file->fsId),
                m_dir.filePath(QStringLiteral("dropped.jpg"))));
        };
        server.closeIdleConnections(SandboxServer::IdleClose::AlertThenSilent, 200);
        const auto restore
            = qScopeGuard([&server] { server.closeIdleConnections(SandboxServer::IdleClose::Never, 0); });
        // The drive drops the connection soon after the answer.
        const int dropped = server.idleClosed();
        const DriveReply first = read();
        QVERIFY2(first.ok, qPrintable(first.error));
        QTRY_VERIFY(server.idleClosed() > dropped);
        server.closeIdleConnections(SandboxServer::IdleClose::Never, 0);
        const DriveReply reply = read();
        QVERIFY2(reply.ok, qPrintable(reply.error));
        // The copy written into the dropped connection never reached the drive.
        QCOMPARE(server.requestsTo(path).size(), 2);
    }

    // A read on a kept connection that waits long for its first byte is
    // raced by a copy on a new connection: the answer that starts first is
    // taken, once. A drive slow on a live connection answers the first, sent
    // earlier, and that connection serves the next read; a dead one never
    // answers, and the copy does.
    void aReadWaitingOnAKeptConnectionIsRacedByACopy_data() { readRace::addRows(); }
    void aReadWaitingOnAKeptConnectionIsRacedByACopy()
    {
        QFETCH(int, firstMs);
        QFETCH(int, copyMs);
        QFETCH(int, taken);
        QFETCH(int, connectionsAfter);
        const QString racePath = QStringLiteral("/rest/2.0/xpan/race");
        SandboxServer& server = m_drive.server();
        server.on("GET", racePath, readRace::handler(firstMs, copyMs, [](int copy) {
            return SandboxResponse::json(QByteArray(R"({"errno":0,"copy":)") + QByteArray::number(copy) + '}');
        }));
        const DriveRestClient client(m_drive.baseUrl().toString(), RestToken);
        QVERIFY(call("get", client).ok);
        const DriveReply reply = runTask(client.get(racePath, {}));
        QVERIFY2(reply.ok, qPrintable(reply.error));
        QCOMPARE(reply.body.value("copy", 0), taken);
        QCOMPARE(server.requestsTo(racePath).size(), 2);
        const int connections = server.connectionsUsed();
        QVERIFY(call("get", client).ok);
        QCOMPARE(server.connectionsUsed() - connections, connectionsAfter);
    }

    // After a slow answer, the drive drops the connection and leaves it
    // silent: the next read on it is raced by a copy as after a fast answer.
    void aDeadConnectionAfterASlowAnswerIsFoundOut()
    {
        SandboxServer& server = m_drive.server();
        const auto restore
            = qScopeGuard([&server] { server.closeIdleConnections(SandboxServer::IdleClose::Never, 0); });
        const DriveRestClient client(m_drive.baseUrl().toString(), RestToken);
        m_drive.delayRepliesOf(QStringLiteral("uinfo"), SingleSend::FirstByteMs + 500);
        QVERIFY(call("get", client).ok);
        m_drive.delayRepliesOf({}, 0);
        const int dropped = server.idleClosed();
        server.closeIdleConnections(SandboxServer::IdleClose::AlertThenSilent, 0);
        // Idle closing counts from an answer: one more on the same connection.
        QVERIFY(call("get", client).ok);
        QTRY_VERIFY(server.idleClosed() > dropped);
        server.closeIdleConnections(SandboxServer::IdleClose::Never, 0);
        const int connections = server.connectionsUsed();
        const DriveReply reply = call("get", client);
        QVERIFY2(reply.ok, qPrintable(reply.error));
        // The copy written into the dead connection never reached the drive.
        QCOMPARE(server.requestsTo(QStringLiteral("/rest/2.0/xpan/nas")).size(), 3);
        QCOMPARE(server.connectionsUsed() - connections, 1);
    }

    // Servers offer HTTP/2 first (this double does); the client speaks
    // HTTP/1.1, where a read on a kept connection is told from one on a new
    // connection, reads, writes and downloads alike.
    void theClientSpeaksHttp11()
    {
        const DriveRestClient client(m_drive.baseUrl().toString(), RestToken);
        const auto file = m_drive.node(RestToken, QStringLiteral("/apps/a.jpg"));
        QVERIFY(file.has_value());
        for (const QString& operation : { QStringLiteral("get"), QStringLiteral("form") }) {
            const DriveReply reply = call(operation, client);
            QVERIFY2(reply.ok, qPrintable(operation + QStringLiteral(": ") + reply.error));
        }
        const DriveReply downloaded = runTask(client.download(m_drive.baseUrl().toString()
                + DriveDouble::DownloadPath.mid(1) + QStringLiteral("?fsid=%1").arg(file->fsId),
            m_dir.filePath(QStringLiteral("http11.jpg"))));
        QVERIFY2(downloaded.ok, qPrintable(downloaded.error));
        const QList<RecordedRequest> asked = m_drive.server().requests();
        QCOMPARE(asked.size(), 3);
        for (const RecordedRequest& r : asked)
            QCOMPARE_NE(r.protocol, QByteArray(QSslConfiguration::ALPNProtocolHTTP2));
    }

    // The drive's download links lead to a content server by a redirect,
    // which a request sent only once must still follow, each hop once.
    void aRedirectedRequestArrivesWhole_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("status");
        for (const int status : { 301, 302, 307, 308 }) {
            QTest::addRow("download %d", status) << "download" << DriveDouble::DownloadPath << status;
            QTest::addRow("query %d", status) << "get"
                                              << "/rest/2.0/xpan/nas" << status;
        }
    }
    void aRedirectedRequestArrivesWhole()
    {
        QFETCH(QString, operation);
        QFETCH(QString, path);
        QFETCH(int, status);
        const DriveRestClient client(m_drive.baseUrl().toString(), RestToken);
        m_drive.redirect(path, status);
        const QString target = m_dir.filePath(QStringLiteral("moved.jpg"));
        QFile::remove(target);

        DriveReply reply;
        if (operation == "download") {
            const auto file = m_drive.node(RestToken, QStringLiteral("/apps/a.jpg"));
            QVERIFY(file.has_value());
            reply = runTask(client.download(m_drive.baseUrl().toString() + DriveDouble::DownloadPath.mid(1)
                    + QStringLiteral("?fsid=%1").arg(file->fsId),
                target));
        } else {
            reply = call(operation, client);
        }
        QVERIFY2(reply.ok, qPrintable(reply.error));
        const QList<RecordedRequest> asked = m_drive.accepted();
        QVERIFY(!asked.isEmpty());
        QCOMPARE(asked.constFirst().path, path);
        QCOMPARE(
            std::count_if(asked.cbegin(), asked.cend(), [&path](const RecordedRequest& r) { return r.path == path; }),
            1);
        QCOMPARE(std::count_if(asked.cbegin(), asked.cend(),
                     [&path](const RecordedRequest& r) { return r.path == DriveDouble::MovedPrefix + path; }),
            1);
        if (operation == "download") {
            QFile written(target);
            QVERIFY(written.open(QIODevice::ReadOnly));
            QCOMPARE(written.readAll(), QByteArray("jpeg bytes"));
        } else {
            QCOMPARE(reply.body.value("netdisk_name", std::string()), std::string("sandbox"));
        }
    }

    void aDownloadTheDiskRefusesSaysWhy_data()
    {
        QTest::addColumn<int>("size");
        QTest::newRow("a body of megabytes") << 3 * 1024 * 1024;
        QTest::newRow("a small body") << 100 * 1024;
    }
    // The file's own reason reaches the caller, not the cancellation that
    // ended the transfer, and what was at the destination stays.
    void aDownloadTheDiskRefusesSaysWhy()
    {
        QFETCH(int, size);
        QVERIFY(m_drive.putFile(RestToken, QStringLiteral("/apps/big.jpg"), QByteArray(size, 'b')));
        const auto file = m_drive.node(RestToken, QStringLiteral("/apps/big.jpg"));
        QVERIFY(file.has_value());
        QTemporaryDir dir;
        const QString target = dir.filePath(QStringLiteral("big.jpg"));
        {
            QFile earlier(target);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("what was there");
        }
        const DriveRestClient client(m_drive.baseUrl().toString(), RestToken);
        DriveReply reply;
        {
            const FileSizeLimit limit(64 * 1024);
            reply = runTask(client.download(m_drive.baseUrl().toString() + DriveDouble::DownloadPath.mid(1)
                    + QStringLiteral("?fsid=%1").arg(file->fsId),
                target));
        }
        QVERIFY(!reply.ok);
        QVERIFY2(reply.error.endsWith(qt_error_string(EFBIG)), qPrintable(reply.error));
        QVERIFY(!reply.cancelled);
        QFile kept(target);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("what was there"));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({ QStringLiteral("big.jpg") }));
    }

    // A body of many megabytes arrives whole and is put in place whole.
    void aLargeDownloadArrivesWhole()
    {
        QByteArray body(24 * 1024 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < body.size(); ++i)
            body[i] = char(i * 7 / 4096);
        QVERIFY(m_drive.putFile(RestToken, QStringLiteral("/apps/large.bin"), body));
        const auto file = m_drive.node(RestToken, QStringLiteral("/apps/large.bin"));
        QVERIFY(file.has_value());
        const QString target = m_dir.filePath(QStringLiteral("large.bin"));
        const DriveRestClient client(m_drive.baseUrl().toString(), RestToken);
        qint64 lastReport = 0;
        const DriveReply reply = runTask(client.download(m_drive.baseUrl().toString() + DriveDouble::DownloadPath.mid(1)
                + QStringLiteral("?fsid=%1").arg(file->fsId),
            target, [&lastReport](qint64 received, qint64) { lastReport = received; }));
        QVERIFY2(reply.ok, qPrintable(reply.error));
        QCOMPARE(lastReport, body.size());
        QFile written(target);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QVERIFY(written.readAll() == body);
    }
};

KOLVANE_TEST_CLASS(TestDriveRestClient)

#include "test_drive_rest_client.moc"
