/*
 * Checks the HTTPS sandbox server with a real QNetworkAccessManager: certificate trust, what it
 * records of a request, and how it delays, withholds or deepens its answers. One server is started
 * for the whole class, so its handlers and recorded requests carry over from test to test. The
 * later tests also depend on the certificate that the second test installs.
 */
#include "SandboxServer.h"
#include "SuiteMain.h"
#include "services/core/TlsTrust.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QTest>

namespace {
// Returns the same reply whether it finished or the ten seconds ran out, so callers judge the
// outcome by error() or the content. A reply that is already finished must not be waited for: its
// signal has passed, and the wait would use up the full time.
QNetworkReply* waitFor(QNetworkReply* reply)
{
    QSignalSpy finished(reply, &QNetworkReply::finished);
    if (!reply->isFinished())
        finished.wait(10000);
    return reply;
}
} // namespace

// The order matters: trust is process-wide, so the untrusted case runs first.
class TestSandboxServer : public QObject {
    Q_OBJECT
    SandboxServer m_server;

private Q_SLOTS:
    // Port 0 lets the system choose a free port, so tests build their addresses from baseUrl().
    // The ping handler stays registered and is used again by the last test.
    void initTestCase()
    {
        QString error;
        QVERIFY2(m_server.start(0, &error), qPrintable(error));
        m_server.on(
            "GET", "/mobileapp/ping", [](const RecordedRequest&) { return SandboxResponse::json(R"({"code":0})"); });
    }

    void anUntrustedCertificateFailsTheRequest()
    {
        // Declared before the reply so that it is destroyed after it; the manager is the reply's
        // parent and would otherwise delete it a second time.
        QNetworkAccessManager network;
        std::unique_ptr<QNetworkReply> reply(
            waitFor(network.get(QNetworkRequest(m_server.baseUrl().resolved(QUrl("mobileapp/ping"))))));
        QCOMPARE(reply->error(), QNetworkReply::SslHandshakeFailedError);
        // The handshake fails before any HTTP is sent, so the server has nothing to record. The
        // next test counts on this when it expects exactly one request.
        QVERIFY(m_server.requests().isEmpty());
    }

    void aTrustedCertificateLetsTheRequestThroughAndItIsRecorded()
    {
        QString error;
        QVERIFY2(TlsTrust::install(m_server.caFile(), &error), qPrintable(error));
        QNetworkAccessManager network;
        // Joining the strings works because baseUrl() ends in a slash. The query covers the
        // awkward cases: an encoded plus, a key without a value, a non-ASCII character and a
        // repeated key.
        QNetworkRequest request(QUrl(m_server.baseUrl().toString() + "mobileapp/ping?a=1%2B2&b&c=%E4%B8%AD&a=3"));
        request.setRawHeader("verify-time", "1700000000000");
        std::unique_ptr<QNetworkReply> reply(waitFor(network.get(request)));
        QCOMPARE(reply->error(), QNetworkReply::NoError);
        QCOMPARE(reply->readAll(), QByteArray(R"({"code":0})"));

        QCOMPARE(m_server.requests().size(), 1);
        const RecordedRequest r = m_server.requests().first();
        QCOMPARE(r.method, QByteArray("GET"));
        QCOMPARE(r.path, QStringLiteral("/mobileapp/ping"));
        // A list of pairs and not a map, so both values of "a" survive in the order sent; "%2B"
        // decodes to "+", and the bare "b" gets an empty value.
        const QList<QPair<QString, QString>> expected { { "a", "1+2" }, { "b", "" }, { "c", "中" }, { "a", "3" } };
        QCOMPARE(r.query, expected);
        // Sent as "verify-time" and found as "Verify-Time": the lookup ignores case, as HTTP
        // header names require.
        QCOMPARE(r.header("Verify-Time"), QByteArray("1700000000000"));
    }

    void postBodiesAndUnknownPathsAreRecorded()
    {
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(m_server.baseUrl().toString() + "mobileapp/nothing"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        std::unique_ptr<QNetworkReply> reply(waitFor(network.post(request, R"({"b":1,"a":2})")));
        QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 404);
        // value(0) gives an empty record when nothing was recorded, so the comparison below fails
        // cleanly instead of reading past the end.
        const RecordedRequest r = m_server.requestsTo("mobileapp/nothing").value(0);
        QCOMPARE(r.method, QByteArray("POST"));
        // The body is kept as raw bytes: "b" still comes before "a", which a parse into sorted
        // keys would have changed.
        QCOMPARE(r.body, QByteArray(R"({"b":1,"a":2})"));
    }

    void heldAndDelayedAnswers()
    {
        m_server.on("GET", "/slow", [](const RecordedRequest&) {
            SandboxResponse r = SandboxResponse::json("{}");
            r.delayMs = 300;
            return r;
        });
        m_server.on("GET", "/silent", [](const RecordedRequest&) { return SandboxResponse::silent(); });
        QNetworkAccessManager network;
        QElapsedTimer clock;
        clock.start();
        std::unique_ptr<QNetworkReply> slow(
            waitFor(network.get(QNetworkRequest(QUrl(m_server.baseUrl().toString() + "slow")))));
        QCOMPARE(slow->error(), QNetworkReply::NoError);
        // Allows 50 ms less than the 300 ms delay, so timer rounding does not fail the test.
        QVERIFY(clock.elapsed() >= 250);

        QNetworkRequest silentRequest(QUrl(m_server.baseUrl().toString() + "silent"));
        // No answer comes, so it is the client's own timeout that ends the request after 500 ms,
        // well within the limit in waitFor().
        silentRequest.setTransferTimeout(500);
        std::unique_ptr<QNetworkReply> silent(waitFor(network.get(silentRequest)));
        QCOMPARE(silent->error(), QNetworkReply::OperationCanceledError);
    }

    // A hostile reply for trying the client by hand: the handler still runs,
    // its answer is replaced by one nested 20,000 lists deep.
    void aDeepenedPathIsHandledAndAnsweredNestedDeep()
    {
        int handled = 0;
        m_server.on("POST", "/deep", [&handled](const RecordedRequest&) {
            ++handled;
            return SandboxResponse::json(R"({"code":0})");
        });
        m_server.deepenRepliesTo({ QStringLiteral("/deep") });
        QNetworkAccessManager network;
        QNetworkRequest request(QUrl(m_server.baseUrl().toString() + "deep"));
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        std::unique_ptr<QNetworkReply> deep(waitFor(network.post(request, "{}")));
        std::unique_ptr<QNetworkReply> plain(
            waitFor(network.get(QNetworkRequest(m_server.baseUrl().resolved(QUrl("mobileapp/ping"))))));
        // Switched off before the first check: a failing QCOMPARE returns at once and would leave
        // it on.
        m_server.deepenRepliesTo({});

        QCOMPARE(deep->error(), QNetworkReply::NoError);
        QCOMPARE(handled, 1);
        const QByteArray body = deep->readAll();
        QVERIFY(body.startsWith(R"({"code":0,"data":)" + QByteArray(20000, '[') + ']'));
        // Together with the line above this fixes the depth at exactly 20,000: that many brackets
        // in a row and not one more.
        QVERIFY(!body.contains(QByteArray(20001, '[')));
        QCOMPARE(plain->readAll(), QByteArray(R"({"code":0})"));
    }
};

KOLVANE_GUILESS_TEST_CLASS(TestSandboxServer)
#include "tst_sandbox_server.moc"
