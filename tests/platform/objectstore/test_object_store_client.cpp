/*
 * Sends real PUTs from ObjectStoreClient to an in-process store and checks both sides: the outcome
 * the client reports, and the requests and objects the store recorded. The signature code is also
 * checked alone, against a fixed vector. One store and one temporary folder serve the whole class;
 * the store is started once and cleared before each test, because the tests compare absolute
 * request counts. Credentials issued by the store reach the client through a callable, which lets
 * a test alter its own copy first.
 */
#include "ObjectStoreDouble.h"
#include "SuiteMain.h"
#include "TestTasks.h"
#include "platform/objectstore/ObjectStoreClient.h"
#include "platform/objectstore/ObjectStoreSignature.h"
#include "services/core/TlsTrust.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

namespace {
// The endpoint and the address to connect to are separate fields, so the host a request names need
// not be where the socket goes; the Host header is checked against the bucket's host name.
ObjectStoreLocation locationOf(const ObjectStoreDouble& store)
{
    ObjectStoreLocation location;
    location.bucket = ObjectStoreDouble::Bucket;
    location.endpoint = store.endpoint();
    location.connect = store.connectAddress();
    return location;
}

// Copies the store's own credential type into the client's, field by field. A new field must be
// added here too, or the client will run without it.
ObjectStoreCredentials credentialsOf(const ObjectStoreDouble::Credentials& issued)
{
    ObjectStoreCredentials c;
    c.accessKeyId = issued.accessKeyId;
    c.accessKeySecret = issued.accessKeySecret;
    c.securityToken = issued.securityToken;
    return c;
}
} // namespace

// The signed PUT against the store's double, which recomputes the signature
// from the headers it received.
class TestObjectStoreClient : public QObject {
    Q_OBJECT
    ObjectStoreDouble m_store;
    QTemporaryDir m_dir;

    // The file is closed when the local QFile goes out of scope, so the bytes are on disk before
    // the caller uses the path. Calls with the same name reuse one path, and opening for writing
    // empties what was there.
    QString fileWith(const QByteArray& bytes, const QString& name = QStringLiteral("a.jpg"))
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }

private Q_SLOTS:
    // A failed check here makes Qt Test skip the tests of the class, so a store that did not start
    // shows up once, with its reason, and not as a row of failed PUTs.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_store.start(0, &error), qPrintable(error));
        QVERIFY2(TlsTrust::install(m_store.caFile(), &error), qPrintable(error));
    }

    // Runs before each data row as well as each test, so a count such as "one request" is not
    // raised by the row before.
    void init() { m_store.clear(); }

    void aKnownVectorGivesTheExpectedAuthorization()
    {
        // Worked out by hand with `openssl dgst -sha1 -hmac`.
        const QByteArray date = "Tue, 05 Mar 2024 08:01:02 GMT";
        // Given out of order and in mixed case on purpose. The text to sign must list the x-oss-
        // headers in lower case, sorted by name: date, forbid-overwrite, object-acl,
        // security-token, storage-class. Content-Type does not join that block, as it has a line
        // of its own.
        ObjectStoreSignature::Headers headers { { "x-oss-storage-class", "Standard" }, { "X-OSS-Date", date },
            { "x-oss-security-token", "CAIS-token-1" }, { "Content-Type", "image/jpeg" },
            { "x-oss-object-acl", "public-read" }, { "x-oss-forbid-overwrite", "false" } };
        // The empty second argument still takes up a line, which is why the expected text has two
        // line breaks between PUT and image/jpeg. The resource starts with the bucket, unlike the
        // object keys passed to putObject.
        const QByteArray text = ObjectStoreSignature::stringToSign("PUT", {}, "image/jpeg", date, headers,
            "/kolvane-brenmo/resource/uploads/20240305/0123456789abcdef0123456789abcdef.JPG");
        QCOMPARE(text,
            QByteArray("PUT\n\nimage/jpeg\nTue, 05 Mar 2024 08:01:02 GMT\n"
                       "x-oss-date:Tue, 05 Mar 2024 08:01:02 GMT\nx-oss-forbid-overwrite:false\n"
                       "x-oss-object-acl:public-read\nx-oss-security-token:CAIS-token-1\n"
                       "x-oss-storage-class:Standard\n"
                       "/kolvane-brenmo/resource/uploads/20240305/0123456789abcdef0123456789abcdef.JPG"));
        QCOMPARE(ObjectStoreSignature::authorization(
                     "STS.id-1", ObjectStoreSignature::sign(QStringLiteral("secret-abc"), text)),
            QByteArray("OSS STS.id-1:kd3Fq7sp6M4oi/328BwREhD7Vis="));
        // The time is given at eight hours ahead of UTC, so 16:01:02 must come out as 08:01:02
        // GMT. Formatting the local time without converting it would fail here.
        QCOMPARE(
            ObjectStoreSignature::httpDate(QDateTime(QDate(2024, 3, 5), QTime(16, 1, 2), QTimeZone(8 * 3600))), date);
    }

    void theDoubleAcceptsTheClientsPut()
    {
        const ObjectStoreDouble::Credentials issued = m_store.issue();
        ObjectStoreClient client(locationOf(m_store), [issued] { return credentialsOf(issued); });
        const QByteArray bytes(300 * 1024, 'p');
        QList<QPair<qint64, qint64>> reports;
        const ObjectStorePutOutcome outcome = runTask(client.putObject("resource/uploads/20261216/abc.JPG",
            fileWith(bytes), "image/jpeg", QDateTime::currentDateTime(), [&reports](qint64 sent, qint64 total) {
                reports.append({ sent, total });
            }));
        // The store's refusals are added to the message because the client's error alone may not
        // tell which check turned the PUT down.
        QVERIFY2(outcome.ok, qPrintable(outcome.error + m_store.refusals().join('\n')));
        QCOMPARE(m_store.objects().value("resource/uploads/20261216/abc.JPG").body, bytes);

        const RecordedRequest put = m_store.acceptedPuts().constFirst();
        QCOMPARE(put.header("Host"), m_store.bucketHost().toUtf8());
        QCOMPARE(put.header("Content-Type"), QByteArray("image/jpeg"));
        QCOMPARE(put.header("Content-Length"), QByteArray::number(bytes.size()));
        QCOMPARE(put.header("x-oss-forbid-overwrite"), QByteArray("false"));
        QCOMPARE(put.header("x-oss-object-acl"), QByteArray("public-read"));
        QCOMPARE(put.header("x-oss-storage-class"), QByteArray("Standard"));
        QCOMPARE(put.header("x-oss-security-token"), issued.securityToken.toUtf8());
        QVERIFY(put.header("x-oss-date").endsWith(" GMT"));
        QVERIFY(put.header("Authorization").startsWith("OSS " + issued.accessKeyId.toUtf8() + ':'));
        QVERIFY(!reports.isEmpty());
        // The last progress report must show the full body, 307200 of 307200 bytes; how many
        // reports come before it is left open.
        QCOMPARE(reports.constLast(), (QPair<qint64, qint64>(bytes.size(), bytes.size())));
    }

    void theStoreRefusesWhatItMustRefuse_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<QString>("code");
        QTest::newRow("another secret") << 0 << "SignatureDoesNotMatch";
        QTest::newRow("another token") << 1 << "InvalidSecurityToken";
        QTest::newRow("expired credentials") << 2 << "SecurityTokenExpired";
        QTest::newRow("unknown key id") << 3 << "InvalidAccessKeyId";
    }

    void theStoreRefusesWhatItMustRefuse()
    {
        QFETCH(int, change);
        QFETCH(QString, code);
        // A negative lifetime gives credentials that have already expired, so the row needs no
        // waiting.
        ObjectStoreDouble::Credentials issued = m_store.issue(change == 2 ? -60 : 3600);
        // These changes touch the test's copy; the store goes on comparing with what it issued.
        // They must come before the client is built, since the lambda captures the copy by value.
        if (change == 0)
            issued.accessKeySecret += 'x';
        if (change == 1)
            issued.securityToken += 'x';
        if (change == 3)
            issued.accessKeyId = QStringLiteral("STS.never-issued");
        ObjectStoreClient client(locationOf(m_store), [issued] { return credentialsOf(issued); });
        const ObjectStorePutOutcome outcome
            = runTask(client.putObject("k.png", fileWith("png"), "image/png", QDateTime::currentDateTime()));
        QVERIFY(!outcome.ok);
        QCOMPARE(outcome.status, 403);
        QVERIFY2(outcome.error.contains(code), qPrintable(outcome.error));
        // The error text may be shown or logged, so the secret must not appear in it.
        QVERIFY(!outcome.error.contains(issued.accessKeySecret));
        QVERIFY(m_store.objects().isEmpty());
    }

    // The store took the picture and closed without answering: the PUT went
    // out once and counts as failed.
    void aLostReplyIsOnePutAndAFailure()
    {
        const ObjectStoreDouble::Credentials issued = m_store.issue();
        ObjectStoreClient client(locationOf(m_store), [issued] { return credentialsOf(issued); });
        m_store.server().loseRepliesTo({ QStringLiteral("*") });
        const ObjectStorePutOutcome lost = runTask(client.putObject(
            "resource/lost.JPG", fileWith(QByteArray(64 * 1024, 'l')), "image/jpeg", QDateTime::currentDateTime()));
        // Put back before the checks, because a failed QVERIFY leaves the function at once and the
        // server is shared with later tests.
        m_store.server().loseRepliesTo({});
        QVERIFY(!lost.ok);
        QCOMPARE(m_store.server().requests().size(), 1);

        const ObjectStorePutOutcome next
            = runTask(client.putObject("resource/next.JPG", fileWith("n"), "image/jpeg", QDateTime::currentDateTime()));
        QVERIFY2(next.ok, qPrintable(next.error));
        // One more than before: the new PUT is sent once, and the lost one is not sent again along
        // with it.
        QCOMPARE(m_store.server().requests().size(), 2);
    }

    // The store drops an idle connection with a TLS close alert, leaving the
    // socket open or ending it: the next PUT goes out once and is answered.
    void aPutAfterTheStoreDroppedAnIdleConnection_data()
    {
        QTest::addColumn<bool>("end");
        QTest::newRow("close alert only") << false;
        QTest::newRow("close alert and end") << true;
    }
    void aPutAfterTheStoreDroppedAnIdleConnection()
    {
        QFETCH(bool, end);
        SandboxServer& server = m_store.server();
        server.closeIdleConnections(
            end ? SandboxServer::IdleClose::AlertAndEnd : SandboxServer::IdleClose::AlertOnly, 1500);
        // A guard is used because the checks in the loop can return early, and the shared server
        // must not keep dropping connections in later tests.
        const auto restore
            = qScopeGuard([&server] { server.closeIdleConnections(SandboxServer::IdleClose::Never, 0); });
        const ObjectStoreDouble::Credentials issued = m_store.issue();
        ObjectStoreClient client(locationOf(m_store), [issued] { return credentialsOf(issued); });
        // The first round only sets the scene: its PUT is answered and its connection is then
        // dropped. The second round, with the same client, is the PUT after the drop.
        for (int round = 1; round <= 2; ++round) {
            // Read before the PUT, so a drop that follows the answer quickly is still seen as new.
            const int dropped = server.idleClosed();
            const ObjectStorePutOutcome outcome
                = runTask(client.putObject(QStringLiteral("resource/idle%1.JPG").arg(round), fileWith("i"),
                    "image/jpeg", QDateTime::currentDateTime()));
            QVERIFY2(outcome.ok, qPrintable(outcome.error));
            // The count covers both rounds, so a PUT sent twice would give 2 in round one or 3 in
            // round two.
            QCOMPARE(server.requests().size(), round);
            QTRY_VERIFY_WITH_TIMEOUT(server.idleClosed() > dropped, 10000);
        }
    }

    void anUnreadableFileSendsNothing()
    {
        const ObjectStoreDouble::Credentials issued = m_store.issue();
        ObjectStoreClient client(locationOf(m_store), [issued] { return credentialsOf(issued); });
        const ObjectStorePutOutcome outcome = runTask(
            client.putObject("k.jpg", m_dir.filePath("missing.jpg"), "image/jpeg", QDateTime::currentDateTime()));
        QVERIFY(!outcome.ok);
        QVERIFY(m_store.server().requests().isEmpty());
    }
};

KOLVANE_TEST_CLASS(TestObjectStoreClient)
#include "test_object_store_client.moc"
