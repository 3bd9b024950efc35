#pragma once

#include "SandboxCertificate.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QHttpServerResponder;

// One request as it arrived, for tests to assert on what the client sent.
struct RecordedRequest {
    QByteArray method;
    QString path;
    QByteArray rawQuery; // as sent, still percent-encoded
    QList<QPair<QString, QString>> query; // decoded pairs, in order; a bare key has an empty value
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QByteArray protocol; // agreed by ALPN on its connection; empty when none was

    QByteArray header(const QByteArray& name) const;
    bool hasHeader(const QByteArray& name) const;
    QStringList queryValues(const QString& key) const;

    static QList<QPair<QString, QString>> decodeQuery(const QByteArray& rawQuery);
};

struct SandboxResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMs = 0; // answer later
    bool never = false; // keep the connection open and never answer
    bool withoutLength = false; // no Content-Length: the body ends when the connection closes
    qsizetype stallAfter = -1; // send only this many bytes of the body, then hold the connection
    bool closeAfterStall = false; // with stallAfter: close the connection instead of holding it
    bool lost = false; // the request is taken, then the connection closes without a byte of answer
    int dripMs = 0; // send the body one byte at a time, one every this many ms

    std::function<void()> onAnswered; // called once the answer is written

    static SandboxResponse json(const QByteArray& body, int status = 200);
    static SandboxResponse bytes(const QByteArray& body, const QByteArray& contentType, int status = 200);
    static SandboxResponse statusOnly(int status);
    static SandboxResponse silent();
    static SandboxResponse unanswered();
};

// A loopback HTTPS server for tests and local runs: it makes its own
// certificate, records every request and answers through installed handlers
// (exact method and path), else through the fallback (404 by default).
class SandboxServer : public QAbstractHttpServer {
    Q_OBJECT
public:
    using Handler = std::function<SandboxResponse(const RecordedRequest&)>;

    explicit SandboxServer(QObject* parent = nullptr);
    ~SandboxServer() override;

    // Port 0 picks a free one. False with a reason on failure.
    bool start(quint16 port = 0, QString* error = nullptr);
    // Before `start`: offers HTTP/2 by ALPN before HTTP/1.1, as public
    // servers do. The server speaks HTTP/1.1 only, so a client that takes
    // HTTP/2 gets no answer; each request records what was agreed.
    void offerHttp2() { m_offersHttp2 = true; }

    quint16 port() const { return m_port; }
    QUrl baseUrl() const; // "https://127.0.0.1:<port>/"
    QByteArray certificatePem() const { return m_certificate.certificatePem; }
    // The certificate written to a file, for the `ca_file` setting.
    QString caFile() const { return m_caFile; }

    void on(const QByteArray& method, const QString& path, Handler handler);
    void setFallback(Handler handler);
    void clearHandlers();
    // Requests to these paths ("*": to every path) are handled as usual, so
    // whatever they change is changed, and then the connection closes without
    // an answer, as when a reply is lost on the way back.
    void loseRepliesTo(const QStringList& paths) { m_lostPaths = paths; }
    bool losesRepliesTo(const QString& path) const
    {
        return m_lostPaths.contains(path) || m_lostPaths.contains(QStringLiteral("*"));
    }

    // The answers held back so far (`never`) are lost: their connections
    // close without a byte of answer.
    void loseHeldReplies();

    // Requests to these paths are handled as usual and then answered with a
    // reply nested 20,000 lists deep, so that a hostile reply can be tried by hand.
    void deepenRepliesTo(const QStringList& paths) { m_deepPaths = paths; }
    // Answers to these paths ("*": to every path) trickle, one byte every
    // `intervalMs`.
    void dripRepliesTo(const QStringList& paths, int intervalMs = 1000)
    {
        m_dripPaths = paths;
        m_dripMs = intervalMs;
    }

    // How a connection that sat idle after its last answer is dropped.
    enum class IdleClose {
        Never,
        // A TLS close alert, the socket left open (as many TLS servers and
        // proxies do): a request written into it is never read.
        AlertOnly,
        // A close alert, then the socket's end.
        AlertAndEnd,
        // A close alert, the socket left open and silent for good, as a NAT
        // or firewall that forgot the connection leaves it: a request written
        // into it is never read, and nothing ends it for minutes.
        AlertThenSilent,
    };
    Q_ENUM(IdleClose)
    void closeIdleConnections(IdleClose how, int afterMs)
    {
        m_idleClose = how;
        m_idleCloseMs = afterMs;
    }
    // Connections dropped so far for sitting idle.
    int idleClosed() const { return m_idleClosed; }
    // Connections that carried a request so far: a client that keeps its
    // connections alive opens few.
    int connectionsUsed() const { return m_connectionsUsed; }

    QList<RecordedRequest> requests() const { return m_requests; }
    QList<RecordedRequest> requestsTo(const QString& path) const;
    void clearRequests() { m_requests.clear(); }

    static QString normalisePath(const QString& path);

Q_SIGNALS:
    void requestReceived(const RecordedRequest& request);

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    void respond(QHttpServerResponder& responder, const SandboxResponse& response, QTcpSocket* socket);
    void watchIdle(QTcpSocket* socket);
    void dropIdle(QTcpSocket* socket);

    SandboxCertificate m_certificate;
    QTemporaryDir m_dir;
    QString m_caFile;
    quint16 m_port = 0;
    QHash<QString, Handler> m_handlers;
    QStringList m_lostPaths;
    QStringList m_deepPaths;
    QStringList m_dripPaths;
    int m_dripMs = 1000;
    // How long a silent socket is held before it is closed after all.
    static constexpr int SilentHoldMs = 180000;
    IdleClose m_idleClose = IdleClose::Never;
    int m_idleCloseMs = 0;
    int m_idleClosed = 0;
    int m_connectionsUsed = 0;
    bool m_offersHttp2 = false;
    // Sockets a close alert left open: their ends, closed with the server.
    std::vector<int> m_openEnds;
    Handler m_fallback;
    QList<RecordedRequest> m_requests;
    std::vector<std::unique_ptr<QHttpServerResponder>> m_held;
    // The connections of the answers held back for good.
    QList<QPointer<QTcpSocket>> m_silent;
};
