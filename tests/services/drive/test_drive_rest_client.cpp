#include "DriveDouble.h"
#include "SuiteMain.h"
#include "TestDrive.h"
#include "TestTasks.h"
#include "platform/drive/DriveRestClient.h"

#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QTest>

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
        QVERIFY2(useTestDrive(m_drive, &error), qPrintable(error));
    }

    void init()
    {
        m_drive.addAccount(RestToken);
        QVERIFY(m_drive.putFile(RestToken, QStringLiteral("/apps/a.jpg"), "jpeg bytes"));
        m_drive.clearRecords();
        m_drive.server().loseRepliesTo({});
        // Each case on a connection of its own, as a first request of a run.
        DriveRestClient::network()->clearConnectionCache();
    }

    void aLostReplyIsOneRequestAndAFailure_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("path");
        QTest::newRow("query") << "get"
                               << "/rest/2.0/xpan/nas";
        QTest::newRow("form") << "form"
                              << "/rest/2.0/xpan/file";
        QTest::newRow("upload part") << "file" << DriveDouble::UploadPath;
        QTest::newRow("download") << "download" << DriveDouble::DownloadPath;
    }
    void aLostReplyIsOneRequestAndAFailure()
    {
        QFETCH(QString, operation);
        QFETCH(QString, path);
        const DriveRestClient client(m_drive.baseUrl().toString(), RestToken);
        m_drive.server().loseRepliesTo({ path });
        QVERIFY(!call(operation, client).ok);
        QCOMPARE(m_drive.server().requestsTo(path).size(), 1);

        // The connection the drive closed holds nothing up.
        m_drive.server().loseRepliesTo({});
        const DriveReply next = call("get", client);
        QVERIFY2(next.ok, qPrintable(next.error));
    }
};

KOLVANE_TEST_CLASS(TestDriveRestClient)

#include "test_drive_rest_client.moc"
