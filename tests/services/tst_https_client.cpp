#include "MemoryPreferences.h"
#include "MessageCapture.h"
#include "PlatformDouble.h"
#include "ReadRaceCases.h"
#include "SuiteMain.h"
#include "TestPluginHost.h"
#include "TestTasks.h"
#include "Waits.h"
#include "models/common/ResponseEnvelope.h"
#include "platform/network/SingleSend.h"
#include "services/core/Clock.h"
#include "services/core/ConstConfig.h"
#include "services/core/GlobalData.h"
#include "services/core/HttpsClient.h"
#include "services/core/Settings.h"
#include "services/core/Storage.h"
#include "services/core/TlsTrust.h"
#include "services/core/TokenService.h"

#include <QElapsedTimer>
#include <QScopeGuard>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTest>

using nlohmann::ordered_json;
using Pairs = QList<QPair<QString, QString>>;

namespace {
const QString Salt = QStringLiteral("salt-ok");
// Longer than any connection of a read was once kept idle before it was dropped.
constexpr int IdlePauseMs = 1500;

QDateTime at(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms); }
} // namespace

class TestHttpsClient : public QObject {
    Q_OBJECT
    std::unique_ptr<TestPluginHost> m_host;
    MemoryPreferences m_preferences;
    PlatformDouble m_platform { Salt };

    void useServer(const QString& url)
    {
        qputenv("KOLVANE_SERVER_URL", url.toUtf8());
        Settings::resetForTest();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        // As public servers do; the client takes HTTP/1.1 all the same.
        m_platform.server().offerHttp2();
        QVERIFY2(m_platform.start(0, &error), qPrintable(error));
        QVERIFY2(TlsTrust::install(m_platform.caFile(), &error), qPrintable(error));
        qputenv("KOLVANE_SALT", Salt.toUtf8());
        qputenv("KOLVANE_REFERER", "https://referer.example/");
        m_host = TestPluginHost::withStorage(&m_preferences, QStringLiteral("kolvanedisk-tst-https-client"));
        m_platform.on("GET", "/mobileapp/ping", [](const RecordedRequest&) {
            return PlatformDouble::json(PlatformDouble::envelope(0, "pong", {}, "fresh-token"));
        });
        m_platform.on("POST", "/mobileapp/echo", [](const RecordedRequest& r) {
            return PlatformDouble::json(PlatformDouble::envelope(0, ordered_json::parse(r.body.toStdString())));
        });
    }

    void init()
    {
        useServer(m_platform.baseUrl().toString());
        ConstConfig::loadStartingValues();
        GlobalData::resetForTest();
        Clock::setForTest({});
        m_platform.clearRecords();
        m_platform.setSalt(Salt);
    }

    void cleanupTestCase()
    {
        runTask(TokenService::clearData());
        m_host.reset();
    }

    void theSignatureIsTheMd5OfSaltAndTime_data()
    {
        QTest::addColumn<QString>("salt");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("ascii") << "salt-ok" << QByteArray("53c243b28b984dc694d8eebc0cc848bd");
        QTest::newRow("utf-8") << "盐" << QByteArray("0fd4dd311a0017c7243d49ab133f12b3");
    }
    void theSignatureIsTheMd5OfSaltAndTime()
    {
        QFETCH(QString, salt);
        QFETCH(QByteArray, expected);
        QCOMPARE(HttpsClient::signature(salt, "1700000000000"), expected);

        ConstConfig::Encrypt = salt;
        Clock::setForTest([] { return at(1700000000000); });
        HttpsClient client;
        const HttpsClient::Headers headers = HttpsClient::sharedHeaders();
        QVERIFY(headers.contains(qMakePair(QByteArray("verify-time"), QByteArray("1700000000000"))));
        QVERIFY(headers.contains(qMakePair(QByteArray("verify-encrypt"), expected)));
    }

    void everyRequestCarriesThePairOfTheLastConstruction()
    {
        Clock::setForTest([] { return at(1700000000000); });
        HttpsClient first;
        Clock::setForTest([] { return at(1700000003000); });
        HttpsClient second;
        Clock::setForTest({});

        const auto reply = runTask(first.get("mobileapp/ping"));
        QVERIFY(reply.has_value());
        QCOMPARE(m_platform.accepted().size(), 1);
        const RecordedRequest r = m_platform.accepted().first();
        QCOMPARE(r.header("verify-time"), QByteArray("1700000003000"));
        QCOMPARE(r.header("verify-encrypt"), HttpsClient::signature(Salt, "1700000003000"));
        QCOMPARE(r.header("referer"), QByteArray("https://referer.example/"));
    }

    void aWrongSaltIsRefusedByThePlatform()
    {
        ConstConfig::Encrypt = QStringLiteral("not-the-salt");
        HttpsClient client;
        MessageCapture console;
        QVERIFY(!runTask(client.get("mobileapp/ping")).has_value());
        QCOMPARE(m_platform.rejected().size(), 1);
        QVERIFY(m_platform.accepted().isEmpty());
        QCOMPARE(console.linesStartingWith("请求错误: ").size(), 1);
    }

    void authorizationFollowsTheStoredToken()
    {
        HttpsClient client;
        runTask(TokenService::setData(QStringLiteral("tok-abc-123")));
        QVERIFY(runTask(client.get("mobileapp/ping")).has_value());
        runTask(TokenService::clearData());
        QVERIFY(runTask(client.get("mobileapp/ping")).has_value());

        // Stored again, then left to expire: 14 days and a second later.
        runTask(TokenService::setData(QStringLiteral("tok-abc-456")));
        const QDateTime later = QDateTime::currentDateTime().addSecs(TokenService::LifetimeSeconds + 1);
        Clock::setForTest([later] { return later; });
        QVERIFY(runTask(client.get("mobileapp/ping")).has_value());

        const QList<RecordedRequest> sent = m_platform.acceptedTo("/mobileapp/ping");
        QCOMPARE(sent.size(), 3);
        QCOMPARE(sent.at(0).header("Authorization"), QByteArray("tok-abc-123"));
        QVERIFY(!sent.at(1).hasHeader("Authorization"));
        QVERIFY(!sent.at(2).hasHeader("Authorization"));
        QVERIFY(!Storage::getData("MyToken").has_value());
    }

    void theQueryIsEncodedInMapOrder_data()
    {
        QTest::addColumn<QString>("query"); // JSON text, keeps its order
        QTest::addColumn<Pairs>("expected");
        QTest::newRow("list repeats its key in order")
            << R"({"page":1,"status":[1,2],"user_id":7})"
            << Pairs { { "page", "1" }, { "status", "1" }, { "status", "2" }, { "user_id", "7" } };
        QTest::newRow("reserved and non-ascii text intact")
            << R"({"kw":"a+b&c=d#e 中"})" << Pairs { { "kw", "a+b&c=d#e 中" } };
        QTest::newRow("truth values and nothing")
            << R"({"is_buyer":true,"clean":false,"bare":null})"
            << Pairs { { "is_buyer", "true" }, { "clean", "false" }, { "bare", "" } };
        QTest::newRow("empty text keeps the equals") << R"({"kw":""})" << Pairs { { "kw", "" } };
        QTest::newRow("real number") << R"({"x":1.5})" << Pairs { { "x", "1.5" } };
    }
    void theQueryIsEncodedInMapOrder()
    {
        QFETCH(QString, query);
        QFETCH(Pairs, expected);
        HttpsClient client;
        QVERIFY(runTask(client.get("mobileapp/ping", ordered_json::parse(query.toStdString()))).has_value());
        const RecordedRequest r = m_platform.accepted().value(0);
        QCOMPARE(r.query, expected);
        if (QTest::currentDataTag() == QByteArray("truth values and nothing"))
            QVERIFY(r.rawQuery.endsWith("&bare"));
        if (QTest::currentDataTag() == QByteArray("reserved and non-ascii text intact"))
            QVERIFY(r.rawQuery.contains("%2B"));
    }

    void aLeadingSlashMakesNoDifference_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("path");
        const QString base = m_platform.baseUrl().toString();
        QTest::newRow("relative") << base << "mobileapp/ping";
        QTest::newRow("absolute") << base << "/mobileapp/ping";
        QTest::newRow("base without slash") << base.chopped(1) << "/mobileapp/ping";
    }
    void aLeadingSlashMakesNoDifference()
    {
        QFETCH(QString, base);
        QFETCH(QString, path);
        useServer(base);
        HttpsClient client;
        QVERIFY(runTask(client.get(path)).has_value());
        QCOMPARE(m_platform.accepted().value(0).path, QStringLiteral("/mobileapp/ping"));
    }

    void postSendsTheBodyAsJsonInMapOrder()
    {
        HttpsClient client;
        const ordered_json body = ordered_json::parse(R"({"z":1,"a":"中","list":[1,2],"none":null,"ok":true})");
        const auto reply = runTask(client.post("/mobileapp/echo", body));
        QVERIFY(reply.has_value());
        const RecordedRequest r = m_platform.accepted().value(0);
        QCOMPARE(r.method, QByteArray("POST"));
        QCOMPARE(r.header("content-type"), QByteArray("application/json"));
        QCOMPARE(r.body, QByteArray::fromStdString(body.dump()));
        QVERIFY(r.hasHeader("verify-encrypt"));
        const auto envelope = ResponseEnvelope::read(reply);
        QVERIFY(envelope && envelope->ok());
        QCOMPARE(envelope->data.dump(), body.dump());
    }

    void aSilentServerGivesNothingAfterFiveSeconds()
    {
        m_platform.on("GET", "/mobileapp/silent", [](const RecordedRequest&) { return SandboxResponse::silent(); });
        HttpsClient client;
        MessageCapture console;
        QElapsedTimer elapsed;
        elapsed.start();
        QVERIFY(!runTask(client.get("mobileapp/silent")).has_value());
        QVERIFY2(elapsed.elapsed() >= 4500 && elapsed.elapsed() < 8000, qPrintable(QString::number(elapsed.elapsed())));
        QCOMPARE(console.linesStartingWith("请求错误: ").size(), 1);
    }

    void failedRepliesGiveNothing_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("contentType");
        QTest::newRow("status 500 with an envelope")
            << 500 << QByteArray(R"({"code":0,"data":1})") << QByteArray("application/json");
        QTest::newRow("json that does not parse") << 200 << QByteArray("{\"code\":") << QByteArray("application/json");
    }
    void failedRepliesGiveNothing()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, contentType);
        m_platform.on("GET", "/mobileapp/bad",
            [=](const RecordedRequest&) { return SandboxResponse::bytes(body, contentType, status); });
        HttpsClient client;
        MessageCapture console;
        QVERIFY(!runTask(client.get("mobileapp/bad")).has_value());
        QCOMPARE(console.linesStartingWith("请求错误: ").size(), 1);
    }

    // The status and headers arrived, the body did not: no present, empty reply.
    void aBodyThatStallsOrBreaksOffGivesNothing_data()
    {
        QTest::addColumn<bool>("closed");
        QTest::newRow("stalled") << false;
        QTest::newRow("broken off") << true;
    }
    void aBodyThatStallsOrBreaksOffGivesNothing()
    {
        QFETCH(bool, closed);
        m_platform.on("GET", "/mobileapp/partial", [closed](const RecordedRequest&) {
            // Text, so that whatever part arrived could pass for a whole reply.
            SandboxResponse r = SandboxResponse::bytes("a reply that is cut short", "text/plain");
            r.stallAfter = 10;
            r.closeAfterStall = closed;
            return r;
        });
        HttpsClient client;
        MessageCapture console;
        QVERIFY(!runTask(client.get("mobileapp/partial")).has_value());
        const QStringList lines = console.linesStartingWith("请求错误: ");
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains("mobileapp/partial"), qPrintable(lines.first()));
    }

    // The server acted on the request and closed without answering: had a
    // write gone out again, a sign-in or a new entry would count twice. A
    // read, which changes nothing, goes once more on a new connection.
    void aLostReplyIsNothingAndAWriteGoesOnce_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("sent");
        QTest::newRow("GET") << QByteArray("GET") << 2;
        QTest::newRow("POST") << QByteArray("POST") << 1;
    }
    void aLostReplyIsNothingAndAWriteGoesOnce()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, sent);
        m_platform.on(method, "/mobileapp/lost", [](const RecordedRequest&) { return SandboxResponse::unanswered(); });
        HttpsClient client;
        HttpsClient::closeIdleConnectionsForTest();
        MessageCapture console;
        const auto reply = method == "GET" ? runTask(client.get("mobileapp/lost"))
                                           : runTask(client.post("mobileapp/lost", { { "title", "会议" } }));
        QVERIFY(!reply.has_value());
        QCOMPARE(m_platform.acceptedTo("mobileapp/lost").size(), sent);
        QCOMPARE(console.linesStartingWith("请求错误: ").size(), 1);
        // The next call is answered as usual.
        QVERIFY(ResponseEnvelope::read(runTask(client.get("mobileapp/ping"))).has_value());
        QCOMPARE(m_platform.acceptedTo("mobileapp/lost").size(), sent);
    }

    // A server that closes a connection at the moment a request arrives on
    // it: a read goes once more, on a new connection; a write stays lost.
    void aRequestLostOnAReusedConnection_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<int>("lost");
        QTest::addColumn<int>("sent");
        QTest::addColumn<bool>("answered");
        QTest::newRow("GET") << QByteArray("GET") << 1 << 2 << true;
        QTest::newRow("GET, lost again") << QByteArray("GET") << 3 << 2 << false;
        QTest::newRow("POST") << QByteArray("POST") << 1 << 1 << false;
    }
    void aRequestLostOnAReusedConnection()
    {
        QFETCH(QByteArray, method);
        QFETCH(int, lost);
        QFETCH(int, sent);
        QFETCH(bool, answered);
        auto toLose = std::make_shared<int>(lost);
        m_platform.on(method, "/mobileapp/flaky", [toLose](const RecordedRequest&) {
            if ((*toLose)-- > 0)
                return SandboxResponse::unanswered();
            return PlatformDouble::json(PlatformDouble::envelope(0, "ok"));
        });
        HttpsClient client;
        HttpsClient::closeIdleConnectionsForTest();
        MessageCapture console;
        // The connection is opened and used once, then the lost request follows on it.
        const auto call = [&](const QString& path) {
            return method == "GET" ? runTask(client.get(path)) : runTask(client.post(path, { { "n", 1 } }));
        };
        QVERIFY(call(method == "GET" ? "mobileapp/ping" : "mobileapp/echo").has_value());
        const auto reply = call("mobileapp/flaky");
        QCOMPARE(reply.has_value(), answered);
        QCOMPARE(m_platform.acceptedTo("mobileapp/flaky").size(), sent);
        QCOMPARE(console.linesStartingWith("请求错误: ").size(), answered ? 0 : 1);
    }

    // Servers drop an idle keep-alive connection with a TLS close alert,
    // some leaving the socket open, and a NAT or firewall that forgot it
    // leaves it open and silent: the next call, read or write, is answered
    // all the same, and goes out once.
    void aCallAfterTheServerDroppedAnIdleConnection_data()
    {
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<SandboxServer::IdleClose>("how");
        for (const QByteArray& method : { QByteArray("GET"), QByteArray("POST") }) {
            QTest::addRow("%s, close alert only", method.constData()) << method << SandboxServer::IdleClose::AlertOnly;
            QTest::addRow("%s, close alert and end", method.constData())
                << method << SandboxServer::IdleClose::AlertAndEnd;
            QTest::addRow("%s, close alert, then silence", method.constData())
                << method << SandboxServer::IdleClose::AlertThenSilent;
        }
    }
    void aCallAfterTheServerDroppedAnIdleConnection()
    {
        QFETCH(QByteArray, method);
        QFETCH(SandboxServer::IdleClose, how);
        SandboxServer& server = m_platform.server();
        HttpsClient client;
        HttpsClient::closeIdleConnectionsForTest();
        server.closeIdleConnections(how, 1500);
        const auto restore
            = qScopeGuard([&server] { server.closeIdleConnections(SandboxServer::IdleClose::Never, 0); });
        const QString path = method == "GET" ? QStringLiteral("mobileapp/ping") : QStringLiteral("mobileapp/echo");
        const auto call = [&] {
            return method == "GET" ? runTask(client.get(path)) : runTask(client.post(path, { { "n", 1 } }));
        };
        for (int round = 1; round <= 2; ++round) {
            const int dropped = server.idleClosed();
            MessageCapture console;
            const auto reply = call();
            QVERIFY(ResponseEnvelope::read(reply).has_value());
            QCOMPARE(console.linesStartingWith("请求错误: ").size(), 0);
            QCOMPARE(m_platform.acceptedTo(path).size(), round);
            // The next call goes after the server dropped this one's connection
            // (a read's second try, on a connection of its own, is closed after it).
            if (round == 1)
                QTRY_VERIFY_WITH_TIMEOUT(server.idleClosed() > dropped, 10000);
        }
    }

    // While a read is under way, the connections beside it may sit idle long
    // enough for the server to drop them and fall silent: a read written into
    // one of them, which nothing answers, goes once more on a new connection.
    void aReadUnansweredOnAnOpenConnectionGoesAgainOnANewOne()
    {
        SandboxServer& server = m_platform.server();
        m_platform.on("GET", "/mobileapp/slow", [](const RecordedRequest&) {
            SandboxResponse r = PlatformDouble::json(PlatformDouble::envelope(0, "slow"));
            r.delayMs = 1000;
            return r;
        });
        HttpsClient client;
        HttpsClient::closeIdleConnectionsForTest();
        server.closeIdleConnections(SandboxServer::IdleClose::AlertThenSilent, 300);
        const auto restore
            = qScopeGuard([&server] { server.closeIdleConnections(SandboxServer::IdleClose::Never, 0); });
        // Two reads together open two connections.
        auto first = client.get("mobileapp/ping");
        auto second = client.get("mobileapp/ping");
        QVERIFY(runTask(std::move(first)).has_value());
        QVERIFY(runTask(std::move(second)).has_value());
        // One carries a slow read, the other is dropped while it sits idle.
        const int dropped = server.idleClosed();
        auto slow = client.get("mobileapp/slow");
        QTRY_VERIFY_WITH_TIMEOUT(server.idleClosed() > dropped, waits::ms(3000));
        MessageCapture console;
        QVERIFY(ResponseEnvelope::read(runTask(client.get("mobileapp/ping"))).has_value());
        QVERIFY(runTask(std::move(slow)).has_value());
        QCOMPARE(console.linesStartingWith("请求错误: ").size(), 0);
        // The copy written into the dead connection never reached the server.
        QCOMPARE(m_platform.acceptedTo("mobileapp/ping").size(), 3);
        QCOMPARE(m_platform.acceptedTo("mobileapp/slow").size(), 1);
    }

    // A kept-alive connection serves the next read after an idle pause, as a
    // browser's does: a new TCP and TLS connection costs every read two
    // round trips more on a real network.
    void aReadAfterAnIdlePauseReusesTheConnection()
    {
        SandboxServer& server = m_platform.server();
        HttpsClient client;
        HttpsClient::closeIdleConnectionsForTest();
        const int before = server.connectionsUsed();
        for (int read = 0; read < 3; ++read) {
            if (read > 0)
                QTest::qWait(IdlePauseMs);
            QVERIFY(ResponseEnvelope::read(runTask(client.get("mobileapp/ping"))).has_value());
        }
        QCOMPARE(m_platform.acceptedTo("mobileapp/ping").size(), 3);
        QCOMPARE(server.connectionsUsed() - before, 1);
    }

    // A read written into a kept-alive connection that nothing answers goes
    // once more, on a new connection, and is answered there.
    void aReadStalledOnAReusedConnectionGoesAgainOnANewOne()
    {
        SandboxServer& server = m_platform.server();
        auto first = std::make_shared<bool>(true);
        m_platform.on("GET", "/mobileapp/stall", [first](const RecordedRequest&) {
            if (std::exchange(*first, false))
                return SandboxResponse::silent();
            return PlatformDouble::json(PlatformDouble::envelope(0, "ok"));
        });
        HttpsClient client;
        HttpsClient::closeIdleConnectionsForTest();
        const int before = server.connectionsUsed();
        QVERIFY(runTask(client.get("mobileapp/ping")).has_value());
        QTest::qWait(IdlePauseMs);
        MessageCapture console;
        QVERIFY(ResponseEnvelope::read(runTask(client.get("mobileapp/stall"))).has_value());
        QCOMPARE(console.linesStartingWith("请求错误: ").size(), 0);
        QCOMPARE(m_platform.acceptedTo("mobileapp/stall").size(), 2);
        // The ping's connection carried the stalled copy; the second went on its own.
        QCOMPARE(server.connectionsUsed() - before, 2);
    }

    // A read on a new connection waits for a slow server, however many reads
    // open their connections together: each reaches the server once.
    void aSlowServerIsAskedOnceOnANewConnection_data()
    {
        QTest::addColumn<int>("together");
        QTest::newRow("one read") << 1;
        QTest::newRow("three reads together") << 3;
    }
    void aSlowServerIsAskedOnceOnANewConnection()
    {
        QFETCH(int, together);
        m_platform.on("GET", "/mobileapp/slowest", [](const RecordedRequest&) {
            SandboxResponse r = PlatformDouble::json(PlatformDouble::envelope(0, "slow"));
            r.delayMs = SingleSend::FirstByteMs + 1000;
            return r;
        });
        HttpsClient client;
        HttpsClient::closeIdleConnectionsForTest();
        MessageCapture console;
        std::vector<QCoro::Task<std::optional<ordered_json>>> reads;
        for (int i = 0; i < together; ++i)
            reads.push_back(client.get("mobileapp/slowest"));
        for (auto& read : reads)
            QVERIFY(ResponseEnvelope::read(runTask(std::move(read))).has_value());
        QCOMPARE(console.linesStartingWith("请求错误: ").size(), 0);
        QCOMPARE(m_platform.acceptedTo("mobileapp/slowest").size(), together);
    }

    // A read on a kept connection that waits long for its first byte is
    // raced by a copy on a new connection: the user gets the answer that
    // starts first, once, and the other copy is dropped. A server slow on a
    // live connection answers the first, sent earlier, and that connection
    // serves the next read; a dead one never answers, and the copy does.
    void aReadWaitingOnAKeptConnectionIsRacedByACopy_data() { readRace::addRows(); }
    void aReadWaitingOnAKeptConnectionIsRacedByACopy()
    {
        QFETCH(int, firstMs);
        QFETCH(int, copyMs);
        QFETCH(int, taken);
        QFETCH(int, connectionsAfter);
        m_platform.on("GET", "/mobileapp/race", readRace::handler(firstMs, copyMs, [](int copy) {
            return PlatformDouble::json(PlatformDouble::envelope(0, copy));
        }));
        SandboxServer& server = m_platform.server();
        HttpsClient client;
        HttpsClient::closeIdleConnectionsForTest();
        QVERIFY(runTask(client.get("mobileapp/ping")).has_value());
        MessageCapture console;
        const auto reply = ResponseEnvelope::read(runTask(client.get("mobileapp/race")));
        QVERIFY(reply.has_value());
        QVERIFY2(reply->data == ordered_json(taken), reply->data.dump().c_str());
        QCOMPARE(m_platform.acceptedTo("mobileapp/race").size(), 2);
        QCOMPARE(console.linesStartingWith("请求错误: ").size(), 0);
        const int connections = server.connectionsUsed();
        QVERIFY(runTask(client.get("mobileapp/ping")).has_value());
        QCOMPARE(server.connectionsUsed() - connections, connectionsAfter);
    }

    // After a slow answer, the server drops the connection and leaves it
    // silent: the next read on it gets its copy as soon as after a fast
    // answer, well within the call's limit, however slow the server was.
    void aDeadConnectionAfterASlowAnswerIsFoundOutSoon()
    {
        m_platform.on("GET", "/mobileapp/slowest", [](const RecordedRequest&) {
            SandboxResponse r = PlatformDouble::json(PlatformDouble::envelope(0, "slow"));
            r.delayMs = SingleSend::FirstByteMs + 500;
            return r;
        });
        SandboxServer& server = m_platform.server();
        HttpsClient client;
        HttpsClient::closeIdleConnectionsForTest();
        const auto restore = qScopeGuard([&server] {
            server.closeIdleConnections(SandboxServer::IdleClose::Never, 0);
            HttpsClient::setTotalTimeoutForTest(std::nullopt);
        });
        QVERIFY(ResponseEnvelope::read(runTask(client.get("mobileapp/slowest"))).has_value());
        const int dropped = server.idleClosed();
        server.closeIdleConnections(SandboxServer::IdleClose::AlertThenSilent, 0);
        // Idle closing counts from an answer: one more on the same connection.
        QVERIFY(runTask(client.get("mobileapp/ping")).has_value());
        QTRY_VERIFY_WITH_TIMEOUT(server.idleClosed() > dropped, waits::ms(3000));
        server.closeIdleConnections(SandboxServer::IdleClose::Never, 0);
        const int connections = server.connectionsUsed();
        // Twice the wait before a copy: a read that waited as long as the
        // slow answers took would not be answered within it.
        HttpsClient::setTotalTimeoutForTest(2 * SingleSend::FirstByteMs);
        MessageCapture console;
        QVERIFY(ResponseEnvelope::read(runTask(client.get("mobileapp/ping"))).has_value());
        QCOMPARE(console.linesStartingWith("请求错误: ").size(), 0);
        // The copy written into the dead connection never reached the server.
        QCOMPARE(m_platform.acceptedTo("mobileapp/ping").size(), 2);
        QCOMPARE(server.connectionsUsed() - connections, 1);
    }

    // Servers offer HTTP/2 first (this one does); the client speaks
    // HTTP/1.1, where a read on a kept connection is told from one on a new
    // connection, reads and writes alike.
    void theClientSpeaksHttp11()
    {
        HttpsClient client;
        HttpsClient::closeIdleConnectionsForTest();
        QVERIFY(ResponseEnvelope::read(runTask(client.get("mobileapp/ping"))).has_value());
        QVERIFY(runTask(client.post("mobileapp/echo", { { "n", 1 } })).has_value());
        QVERIFY(runTask(client.getOnce("mobileapp/ping")).has_value());
        const QList<RecordedRequest> asked = m_platform.accepted();
        QCOMPARE(asked.size(), 3);
        for (const RecordedRequest& r : asked)
            QCOMPARE_NE(r.protocol, QByteArray(QSslConfiguration::ALPNProtocolHTTP2));
    }

    // A GET that changes the server goes once, as a POST does: neither Qt
    // nor the read's second try sends it again, when its answer is lost or
    // slow on a kept-alive connection.
    void aGetThatWritesGoesOnce_data()
    {
        QTest::addColumn<bool>("lost");
        QTest::newRow("answer lost") << true;
        QTest::newRow("slow answer on a reused connection") << false;
    }
    void aGetThatWritesGoesOnce()
    {
        QFETCH(bool, lost);
        m_platform.on("GET", "/mobileapp/remove", [lost](const RecordedRequest&) {
            if (lost)
                return SandboxResponse::unanswered();
            SandboxResponse r = PlatformDouble::json(PlatformDouble::envelope(0, "removed"));
            r.delayMs = SingleSend::FirstByteMs + 1000;
            return r;
        });
        HttpsClient client;
        HttpsClient::closeIdleConnectionsForTest();
        // The connection is opened and used once, then the write follows on it.
        QVERIFY(runTask(client.getOnce("mobileapp/ping")).has_value());
        MessageCapture console;
        const auto reply = runTask(client.getOnce("mobileapp/remove", { { "id", 7 } }));
        QCOMPARE(reply.has_value(), !lost);
        QCOMPARE(m_platform.acceptedTo("mobileapp/remove").size(), 1);
        QCOMPARE(m_platform.acceptedTo("mobileapp/remove").value(0).queryValues("id"), QStringList({ "7" }));
        QCOMPARE(console.linesStartingWith("请求错误: ").size(), lost ? 1 : 0);
    }

    // The receive time-out counts from the last byte; a reply that trickles
    // a byte at a time is cut off by the limit on the whole call.
    void aReplyThatTricklesEndsAtTheLimitOnTheWholeCall()
    {
        m_platform.on("GET", "/mobileapp/drip", [](const RecordedRequest&) {
            SandboxResponse r = PlatformDouble::json(PlatformDouble::envelope(0, std::string(200, 'x')));
            r.dripMs = 50;
            return r;
        });
        HttpsClient::setTotalTimeoutForTest(1000);
        const auto restore = qScopeGuard([] { HttpsClient::setTotalTimeoutForTest(std::nullopt); });
        HttpsClient client;
        MessageCapture console;
        QVERIFY(!runTask(client.get("mobileapp/drip")).has_value());
        const QStringList lines = console.linesStartingWith("请求错误: ");
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().contains("time-out"), qPrintable(lines.first()));
        QCOMPARE(m_platform.acceptedTo("mobileapp/drip").size(), 1);
    }

    // Writes under way together each get a connection and go out once.
    void writesUnderWayTogetherEachGoOnce()
    {
        HttpsClient client;
        const auto together = [&client]() -> QCoro::Task<int> {
            // Tasks start when made: all three are on the wire before the first is awaited.
            auto a = client.post("mobileapp/echo", { { "n", 1 } });
            auto b = client.post("mobileapp/echo", { { "n", 2 } });
            auto c = client.post("mobileapp/echo", { { "n", 3 } });
            int answered = 0;
            for (auto* task : { &a, &b, &c }) {
                if ((co_await std::move(*task)).has_value())
                    ++answered;
            }
            co_return answered;
        };
        QCOMPARE(runTask(together()), 3);
        QStringList bodies;
        for (const RecordedRequest& r : m_platform.acceptedTo("mobileapp/echo"))
            bodies.append(QString::fromUtf8(r.body));
        bodies.sort();
        QCOMPARE(bodies, QStringList({ R"({"n":1})", R"({"n":2})", R"({"n":3})" }));
    }

    // From its start to its end, however it ends: a test that waits for none
    // to be left waits for failed calls too.
    void callsAreCountedUntilTheyEnd()
    {
        m_platform.on("GET", "/mobileapp/refused",
            [](const RecordedRequest&) { return SandboxResponse::bytes(R"({"code":0})", "application/json", 500); });
        HttpsClient client;
        MessageCapture console;
        auto answered = client.get("mobileapp/ping");
        auto refused = client.get("mobileapp/refused");
        QCOMPARE(HttpsClient::callsInFlight(), 2);
        QVERIFY(runTask(std::move(answered)).has_value());
        QVERIFY(!runTask(std::move(refused)).has_value());
        QCOMPARE(HttpsClient::callsInFlight(), 0);
    }

    // A read has no body to announce; a write announces its own.
    void onlyAWriteCarriesABody()
    {
        HttpsClient client;
        QVERIFY(runTask(client.get("mobileapp/ping")).has_value());
        QVERIFY(runTask(client.post("mobileapp/echo", { { "n", 1 } })).has_value());
        const RecordedRequest read = m_platform.acceptedTo("mobileapp/ping").value(0);
        QVERIFY(!read.hasHeader("content-length"));
        QVERIFY(!read.hasHeader("content-type"));
        QVERIFY(read.body.isEmpty());
        const RecordedRequest write = m_platform.acceptedTo("mobileapp/echo").value(0);
        QCOMPARE(write.header("content-length"), QByteArray::number(write.body.size()));
    }

    // A moved address is followed as a plain GET would follow it, and never
    // from https down to http.
    void aRedirectedGetIsFollowedOverHttpsOnly_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<bool>("followed");
        QTest::newRow("302") << 302 << "https" << true;
        QTest::newRow("301") << 301 << "https" << true;
        QTest::newRow("307") << 307 << "https" << true;
        QTest::newRow("308") << 308 << "https" << true;
        QTest::newRow("302 to http") << 302 << "http" << false;
    }
    void aRedirectedGetIsFollowedOverHttpsOnly()
    {
        QFETCH(int, status);
        QFETCH(QString, scheme);
        QFETCH(bool, followed);
        QUrl target = m_platform.baseUrl().resolved(QUrl(QStringLiteral("mobileapp/ping")));
        target.setScheme(scheme);
        m_platform.on("GET", "/mobileapp/moved", [status, target](const RecordedRequest&) {
            SandboxResponse moved = SandboxResponse::statusOnly(status);
            moved.headers.append({ "Location", target.toEncoded() });
            return moved;
        });
        HttpsClient client;
        MessageCapture console;
        const auto reply = runTask(client.get("mobileapp/moved"));
        QCOMPARE(m_platform.acceptedTo("mobileapp/moved").size(), 1);
        QCOMPARE(m_platform.acceptedTo("mobileapp/ping").size(), followed ? 1 : 0);
        QCOMPARE(ResponseEnvelope::read(reply).has_value(), followed);
        QCOMPARE(console.linesStartingWith("请求错误: ").size(), followed ? 0 : 1);
    }

    void aRefusedConnectionGivesNothing()
    {
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        useServer(QStringLiteral("https://127.0.0.1:%1/").arg(port));
        HttpsClient client;
        MessageCapture console;
        QVERIFY(!runTask(client.get("mobileapp/ping")).has_value());
        QCOMPARE(console.linesStartingWith("请求错误: ").size(), 1);
    }

    void aFailureCodeStillGivesTheEnvelope()
    {
        m_platform.reply("GET", "/mobileapp/refused", PlatformDouble::envelope(3, nullptr, "余额不足"));
        HttpsClient client;
        const auto envelope = ResponseEnvelope::read(runTask(client.get("mobileapp/refused")));
        QVERIFY(envelope.has_value());
        QCOMPARE(envelope->code, 3);
        QCOMPARE(envelope->message, QStringLiteral("余额不足"));
        QVERIFY(!envelope->ok());
    }

    // 24 KB of nested lists: refused as a malformed reply, not read into a
    // value that would overflow the stack when copied.
    void aReplyNestedTooDeepIsNoReply()
    {
        m_platform.on("GET", "/mobileapp/deep", [](const RecordedRequest&) {
            return SandboxResponse::json(
                R"({"code":0,"data":)" + QByteArray(12000, '[') + QByteArray(12000, ']') + "}");
        });
        HttpsClient client;
        MessageCapture console;
        QVERIFY(!runTask(client.get("mobileapp/deep")).has_value());
        QCOMPARE(console.linesStartingWith("请求错误: ").size(), 1);
    }

    void aReplyThatIsNotJsonArrivesAsText()
    {
        m_platform.on("GET", "/mobileapp/text",
            [](const RecordedRequest&) { return SandboxResponse::bytes("hello 中", "text/plain; charset=utf-8"); });
        m_platform.on("GET", "/mobileapp/problem",
            [](const RecordedRequest&) { return SandboxResponse::bytes(R"({"code":0})", "application/problem+json"); });
        HttpsClient client;
        const auto text = runTask(client.get("mobileapp/text"));
        QVERIFY(text && text->is_string());
        QCOMPARE(QString::fromStdString(text->get<std::string>()), QStringLiteral("hello 中"));
        QVERIFY(!ResponseEnvelope::read(text).has_value());
        const auto problem = runTask(client.get("mobileapp/problem"));
        QVERIFY(problem && problem->is_object());
    }

    void theErrorLineHoldsNoSecret()
    {
        m_platform.on("GET", "/mobileapp/broken",
            [](const RecordedRequest&) { return SandboxResponse::json(R"({"code":1})", 502); });
        runTask(TokenService::setData(QStringLiteral("session-secret-777")));
        HttpsClient client;
        MessageCapture console;
        QVERIFY(!runTask(
            client.get("mobileapp/broken", { { "access_token", "drive-secret-888" }, { "phone", "13800000000" } }))
                     .has_value());
        QCOMPARE(m_platform.acceptedTo("mobileapp/broken").value(0).header("Authorization"),
            QByteArray("session-secret-777"));
        const QString line = console.linesStartingWith("请求错误: ").value(0);
        QVERIFY(line.contains("/mobileapp/broken"));
        for (const char* secret : { "session-secret-777", "drive-secret-888", "13800000000", "salt-ok" })
            QVERIFY2(!console.contains(secret), qPrintable(line));
        runTask(TokenService::clearData());
    }

    void theEnvelopeIsReadLeniently_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("code");
        QTest::addColumn<QString>("token");
        QTest::newRow("full") << R"({"code":0,"data":[1],"exdata":null,"message":"","time":5,"token":"t"})" << true
                              << true << qint64(0) << "t";
        QTest::newRow("missing keys") << R"({"code":0})" << true << true << qint64(0) << "";
        QTest::newRow("no code is no success") << R"({"data":1})" << true << false << qint64(0) << "";
        QTest::newRow("code as text is no success") << R"({"code":"0"})" << true << false << qint64(0) << "";
        QTest::newRow("null token") << R"({"code":7,"token":null})" << true << false << qint64(7) << "";
        QTest::newRow("list") << R"([1,2])" << false << false << qint64(0) << "";
        QTest::newRow("text") << R"("oops")" << false << false << qint64(0) << "";
    }
    void theEnvelopeIsReadLeniently()
    {
        QFETCH(QString, reply);
        QFETCH(bool, present);
        QFETCH(bool, ok);
        QFETCH(qint64, code);
        QFETCH(QString, token);
        const auto envelope = ResponseEnvelope::read(ordered_json::parse(reply.toStdString()));
        QCOMPARE(envelope.has_value(), present);
        if (!envelope)
            return;
        QCOMPARE(envelope->ok(), ok);
        QCOMPARE(envelope->code, code);
        QCOMPARE(envelope->token, token);
        QVERIFY(!ResponseEnvelope::read(std::nullopt).has_value());
    }
};

KOLVANE_TEST_CLASS(TestHttpsClient)
#include "tst_https_client.moc"
