// The platform client's connections through a network of 50 ms each way (a
// proxy in front of the loopback platform double): nine reads 3 s apart, as
// nine clicks, against a bare QNetworkAccessManager through the same proxy in
// the same run (it keeps its connections alive, as a browser does). Then a
// server slower than the wait before a read's copy: how many copies of a read
// reach it, on new connections and on a kept one (first after fast answers,
// then after slow ones), and how long a read on the kept one takes against
// the read on a new one. Last, a read into a connection the server dropped
// and left silent after a slow answer.
// Targets: at most one new connection in the nine reads, the median read at
// most 1.25 × the bare one; a slow server's read on a new connection asked
// once; on a kept one, at most twice and each answered within 1.1 × the read
// on a new one; the read into the dead connection answered within the wait
// for a copy plus 2 × the first of the nine reads (a new connection). Exits
// with status 1 when one is missed.
// Arguments: [reads] [pause ms] (default 9 and 3000).

#include "BenchSupport.h"
#include "PlatformDouble.h"
#include "models/common/ResponseEnvelope.h"
#include "platform/network/SingleSend.h"
#include "services/core/ConstConfig.h"
#include "services/core/HttpsClient.h"
#include "services/core/Settings.h"
#include "services/core/TlsTrust.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr int DelayMs = 50;
const QString Salt = QStringLiteral("salt-bench-connections");

// Forwards each way after `DelayMs`, in order; counts the connections made.
class DelayProxy : public QTcpServer {
public:
    DelayProxy(quint16 target)
        : m_target(target)
    {
        connect(this, &QTcpServer::pendingConnectionAvailable, this, [this] {
            while (QTcpSocket* near = nextPendingConnection())
                pair(near);
        });
    }

    int connections = 0;

private:
    void pair(QTcpSocket* near)
    {
        ++connections;
        auto* far = new QTcpSocket(near);
        far->connectToHost(QHostAddress::LocalHost, m_target);
        forward(near, far);
        forward(far, near);
    }

    static void forward(QTcpSocket* from, QTcpSocket* to)
    {
        QPointer<QTcpSocket> target(to);
        QObject::connect(from, &QTcpSocket::readyRead, from, [from, target] {
            const QByteArray bytes = from->readAll();
            QTimer::singleShot(DelayMs, from, [target, bytes] {
                if (target)
                    target->write(bytes);
            });
        });
        QObject::connect(from, &QTcpSocket::disconnected, from, [from, target] {
            QTimer::singleShot(DelayMs, [target] {
                if (target)
                    target->disconnectFromHost();
            });
            from->deleteLater();
        });
    }

    quint16 m_target;
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Clicks {
    int connections = 0;
    std::vector<double> ms;
    int failed = 0;
};

// `read` gives true when answered.
Clicks clicks(DelayProxy& proxy, int reads, int pauseMs, const std::function<bool()>& read)
{
    Clicks result;
    const int before = proxy.connections;
    for (int i = 0; i < reads; ++i) {
        if (i > 0)
            pause(pauseMs);
        QElapsedTimer took;
        took.start();
        if (!read())
            ++result.failed;
        result.ms.push_back(took.nsecsElapsed() / 1e6);
    }
    result.connections = proxy.connections - before;
    return result;
}

void print(const char* name, const Clicks& c)
{
    std::printf("%-28s new connections %2d, failed %d, ms per read:", name, c.connections, c.failed);
    for (const double ms : c.ms)
        std::printf(" %.0f", ms);
    std::printf("  (median %.1f)\n", median(c.ms));
}
} // namespace

int main(int argc, char* argv[])
{
    QTemporaryDir home;
    bench::useHome(home.path());
    QCoreApplication app(argc, argv);
    const int reads = argc > 1 ? std::max(2, QByteArray(argv[1]).toInt()) : 9;
    const int pauseMs = argc > 2 ? std::max(0, QByteArray(argv[2]).toInt()) : 3000;

    PlatformDouble platform(Salt);
    QString error;
    if (!platform.start(0, &error)) {
        std::fprintf(stderr, "bench_connection_reuse: %s\n", qPrintable(error));
        return 2;
    }
    platform.on("GET", "/mobileapp/ping",
        [](const RecordedRequest&) { return PlatformDouble::json(PlatformDouble::envelope(0, "pong")); });
    const int slowMs = SingleSend::FirstByteMs + 500;
    platform.on("GET", "/mobileapp/slow", [slowMs](const RecordedRequest&) {
        SandboxResponse r = PlatformDouble::json(PlatformDouble::envelope(0, "slow"));
        r.delayMs = slowMs;
        return r;
    });
    DelayProxy proxy(platform.server().port());
    if (!proxy.listen(QHostAddress::LocalHost)) {
        std::fprintf(stderr, "bench_connection_reuse: the proxy cannot listen\n");
        return 2;
    }
    const QString through = QStringLiteral("https://127.0.0.1:%1/").arg(proxy.serverPort());
    qputenv("KOLVANE_SERVER_URL", through.toUtf8());
    qputenv("KOLVANE_SALT", Salt.toUtf8());
    Settings::resetForTest();
    ConstConfig::loadStartingValues();
    if (!TlsTrust::install(platform.caFile(), &error)) {
        std::fprintf(stderr, "bench_connection_reuse: %s\n", qPrintable(error));
        return 2;
    }
    std::printf("%d reads %d ms apart through a proxy adding %d ms each way\n", reads, pauseMs, DelayMs);

    HttpsClient client;
    // The same signed request, so that both are answered alike.
    QNetworkRequest request(QUrl(through + QStringLiteral("mobileapp/ping")));
    for (const auto& [name, value] : HttpsClient::sharedHeaders())
        request.setRawHeader(name, value);
    QNetworkAccessManager bare;
    const Clicks reference = clicks(proxy, reads, pauseMs, [&bare, &request] {
        QNetworkReply* reply = bare.get(request);
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        reply->deleteLater();
        return reply->error() == QNetworkReply::NoError;
    });
    print("bare QNetworkAccessManager", reference);

    HttpsClient::closeIdleConnectionsForTest();
    const Clicks ours = clicks(proxy, reads, pauseMs, [&client] {
        return ResponseEnvelope::read(QCoro::waitFor(client.get(QStringLiteral("mobileapp/ping")))).has_value();
    });
    print("HttpsClient::get", ours);
    const double ratio = median(ours.ms) / std::max(1.0, median(reference.ms));
    std::printf("median read: %.2f x the bare one (target <= 1.25); new connections %d (target <= 1)\n", ratio,
        ours.connections);

    // A server slower than the wait before a read's copy.
    const auto asked = [&platform] { return platform.acceptedTo(QStringLiteral("mobileapp/slow")).size(); };
    const auto timedRead = [&client](const QString& path, double* ms) {
        QElapsedTimer took;
        took.start();
        const bool answered = ResponseEnvelope::read(QCoro::waitFor(client.get(path))).has_value();
        *ms = took.nsecsElapsed() / 1e6;
        return answered;
    };
    HttpsClient::closeIdleConnectionsForTest();
    qsizetype before = asked();
    double oneMs = 0;
    const bool one = timedRead(QStringLiteral("mobileapp/slow"), &oneMs);
    const qsizetype onNew = asked() - before;
    // The first slow answer on a kept connection, the server fast before it.
    HttpsClient::closeIdleConnectionsForTest();
    QCoro::waitFor(client.get(QStringLiteral("mobileapp/ping")));
    pause(pauseMs);
    before = asked();
    double firstKeptMs = 0;
    const bool firstKept = timedRead(QStringLiteral("mobileapp/slow"), &firstKeptMs);
    const qsizetype onFirstKept = asked() - before;
    const double firstKeptRatio = firstKeptMs / std::max(1.0, oneMs);
    HttpsClient::closeIdleConnectionsForTest();
    before = asked();
    auto first = client.get(QStringLiteral("mobileapp/slow"));
    auto second = client.get(QStringLiteral("mobileapp/slow"));
    auto third = client.get(QStringLiteral("mobileapp/slow"));
    int together = 0;
    for (auto* task : { &first, &second, &third })
        together += ResponseEnvelope::read(QCoro::waitFor(std::move(*task))).has_value() ? 1 : 0;
    const qsizetype onNewTogether = asked() - before;
    QCoro::waitFor(client.get(QStringLiteral("mobileapp/ping")));
    pause(pauseMs);
    before = asked();
    double keptMs = 0;
    const bool kept = timedRead(QStringLiteral("mobileapp/slow"), &keptMs);
    const qsizetype onKept = asked() - before;
    const double keptRatio = keptMs / std::max(1.0, oneMs);
    std::printf("a server fast, then answering after %d ms: one read on a kept connection after %d ms reached it "
                "%lld time(s)%s, answered in %.0f ms: %.2f x the read on a new connection (target <= 1.1)\n",
        slowMs, pauseMs, static_cast<long long>(onFirstKept), firstKept ? "" : " (failed)", firstKeptMs,
        firstKeptRatio);
    std::printf("a server answering after %d ms: one read on a new connection reached it %lld time(s)%s, "
                "answered in %.0f ms; three reads together on new connections %lld time(s) (%d answered); one "
                "read on a kept connection after %d ms %lld time(s)%s, answered in %.0f ms: %.2f x the read on a "
                "new connection (target <= 1.1)\n",
        slowMs, static_cast<long long>(onNew), one ? "" : " (failed)", oneMs, static_cast<long long>(onNewTogether),
        together, pauseMs, static_cast<long long>(onKept), kept ? "" : " (failed)", keptMs, keptRatio);

    // The server answered slowly, then dropped the connection while it sat
    // idle and left it silent (as a NAT that forgot it does).
    SandboxServer& server = platform.server();
    HttpsClient::closeIdleConnectionsForTest();
    QCoro::waitFor(client.get(QStringLiteral("mobileapp/slow")));
    const int dropped = server.idleClosed();
    server.closeIdleConnections(SandboxServer::IdleClose::AlertThenSilent, 0);
    // Idle closing counts from an answer.
    QCoro::waitFor(client.get(QStringLiteral("mobileapp/ping")));
    for (int waited = 0; server.idleClosed() == dropped && waited < 5000; waited += 50)
        pause(50);
    server.closeIdleConnections(SandboxServer::IdleClose::Never, 0);
    pause(pauseMs);
    const auto pinged = [&platform] { return platform.acceptedTo(QStringLiteral("mobileapp/ping")).size(); };
    const qsizetype pingsBefore = pinged();
    double deadMs = 0;
    const bool dead = timedRead(QStringLiteral("mobileapp/ping"), &deadMs);
    const qsizetype deadAsked = pinged() - pingsBefore;
    const double newConnectionMs = ours.ms.empty() ? 1.0 : std::max(1.0, ours.ms.front());
    const double deadRatio = (deadMs - SingleSend::FirstByteMs) / newConnectionMs;
    std::printf("a read into a connection dropped after an answer of %d ms: reached the server %lld time(s)%s, "
                "answered in %.0f ms: %d ms + %.2f x a read on a new connection (%.0f ms; target <= 2)\n",
        slowMs, static_cast<long long>(deadAsked), dead ? "" : " (failed)", deadMs, SingleSend::FirstByteMs, deadRatio,
        newConnectionMs);

    const bool met = ours.connections <= 1 && ratio <= 1.25 && ours.failed == 0 && onNew == 1 && onNewTogether == 3
        && firstKept && onFirstKept <= 2 && firstKeptRatio <= 1.1 && kept && onKept <= 2 && keptRatio <= 1.1 && dead
        && deadRatio <= 2;
    std::printf("%s\n", met ? "targets met" : "targets missed");
    return met ? 0 : 1;
}
