/*
 * Answers HTTPS requests on the loopback address and can misbehave on purpose. handleRequest
 * records a request, finds its handler by method and path, and decides from the response whether
 * to answer now, later, or not at all; respond then writes the bytes, whole, in chunks, trickled
 * or cut short. Replies left unfinished keep their responder in m_held. An idle timer, a child of
 * its socket, is stopped when a request comes in and started again by watchIdle, and dropIdle
 * closes the connection when it runs out. start has to succeed before baseUrl and caFile mean
 * anything.
 */
#include "SandboxServer.h"

#include <QFile>
#include <QHostAddress>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QMetaEnum>
#include <QPointer>
#include <QSocketNotifier>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>

#include <unistd.h>

namespace {
// A body larger than this goes out piece by piece.
constexpr qsizetype SandboxStreamChunk = 1 << 20;
} // namespace

// The first match wins when a header is repeated, and names compare without regard to case. An
// absent header and an empty one both give an empty value; hasHeader tells them apart.
QByteArray RecordedRequest::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray& name) const
{
    for (const auto& h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Compares decoded keys, case included, and returns repeated ones in the order they were sent.
QStringList RecordedRequest::queryValues(const QString& key) const
{
    QStringList values;
    for (const auto& [k, v] : query) {
        if (k == key)
            values.append(v);
    }
    return values;
}

QList<QPair<QString, QString>> RecordedRequest::decodeQuery(const QByteArray& rawQuery)
{
    // Percent-decoding only: a "+" the client sent stays a "+", so a client
    // that forgot to encode it is caught by the tests.
    QList<QPair<QString, QString>> pairs;
    if (rawQuery.isEmpty())
        return pairs;
    // Splitting comes before decoding, so an encoded %26 or %3D stays inside its value. Only the
    // first "=" divides a pair: "a=1&b&c=x=y" gives a with 1, b with nothing, and c with "x=y".
    for (const QByteArray& part : rawQuery.split('&')) {
        const qsizetype eq = part.indexOf('=');
        const QByteArray key = eq < 0 ? part : part.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : part.mid(eq + 1);
        pairs.append({ QString::fromUtf8(QByteArray::fromPercentEncoding(key)),
            QString::fromUtf8(QByteArray::fromPercentEncoding(value)) });
    }
    return pairs;
}

SandboxResponse SandboxResponse::json(const QByteArray& body, int status)
{
    SandboxResponse r;
    r.status = status;
    r.body = body;
    return r;
}

SandboxResponse SandboxResponse::bytes(const QByteArray& body, const QByteArray& contentType, int status)
{
    SandboxResponse r = json(body, status);
    r.contentType = contentType;
    return r;
}

SandboxResponse SandboxResponse::statusOnly(int status) { return json({}, status); }

SandboxResponse SandboxResponse::silent()
{
    SandboxResponse r;
    r.never = true;
    return r;
}

SandboxResponse SandboxResponse::unanswered()
{
    SandboxResponse r;
    r.lost = true;
    return r;
}

SandboxServer::SandboxServer(QObject* parent)
    : QAbstractHttpServer(parent)
{
    // Set here so that a request without a matching handler has something to call even if
    // setFallback is never used.
    m_fallback = [](const RecordedRequest&) {
        return SandboxResponse::json(R"({"code":404,"message":"sandbox: no handler"})", 404);
    };
}

// Closes the duplicated descriptors whose timer or notifier has not run yet; the others took
// themselves off the list when they closed.
SandboxServer::~SandboxServer()
{
    for (const int end : m_openEnds)
        ::close(end);
}

void SandboxServer::watchIdle(QTcpSocket* socket)
{
    if (m_idleClose == IdleClose::Never || !socket)
        return;
    // One timer per connection, started again after every answer.
    auto* timer = socket->findChild<QTimer*>(QStringLiteral("idleClose"), Qt::FindDirectChildrenOnly);
    // As a child of the socket the timer dies with it, and the object name is how later calls and
    // handleRequest find it again. Starting a running timer begins its wait anew, with the
    // m_idleCloseMs of that moment.
    if (!timer) {
        timer = new QTimer(socket);
        timer->setObjectName(QStringLiteral("idleClose"));
        timer->setSingleShot(true);
        QPointer<QTcpSocket> alive(socket);
        connect(timer, &QTimer::timeout, this, [this, alive] {
            if (alive)
                dropIdle(alive);
        });
    }
    timer->start(m_idleCloseMs);
}

void SandboxServer::dropIdle(QTcpSocket* socket)
{
    // A connection the client has already ended, or that is closing, is not counted as dropped by
    // the server.
    if (socket->state() != QAbstractSocket::ConnectedState)
        return;
    ++m_idleClosed;
    if (m_idleClose == IdleClose::AlertOnly || m_idleClose == IdleClose::AlertThenSilent) {
        // A second handle on the socket keeps it open when Qt closes its own:
        // the close alert goes out, the end does not.
        const int end = ::dup(static_cast<int>(socket->socketDescriptor()));
        if (end >= 0) {
            m_openEnds.push_back(end);
            const auto closeEnd = [this, end] {
                // Only the call that takes the descriptor off the list closes it. The system
                // reuses descriptor numbers, so closing one twice could hit an unrelated file or
                // socket.
                if (std::erase(m_openEnds, end) > 0)
                    ::close(end);
            };
            if (m_idleClose == IdleClose::AlertThenSilent) {
                // Nothing reads it; it goes after longer than any client
                // waits, so that a long run does not gather open sockets.
                QTimer::singleShot(SilentHoldMs, this, closeEnd);
            } else {
                // Whatever the client sends next is read by nobody, and then
                // the socket ends, as such servers end it once the client
                // answers the alert.
                auto* notifier = new QSocketNotifier(end, QSocketNotifier::Read, this);
                connect(notifier, &QSocketNotifier::activated, this, [notifier, end, closeEnd] {
                    char drained[4096];
                    // The duplicate shares the non-blocking mode Qt gave the socket, so read
                    // returns -1 once nothing is waiting instead of blocking the event loop. It
                    // returns 0 when the client has closed its side.
                    while (::read(end, drained, sizeof drained) > 0) { }
                    // The notifier must stop watching before the descriptor is closed, and it is
                    // deleted later because its own signal is still being delivered.
                    notifier->setEnabled(false);
                    notifier->deleteLater();
                    closeEnd();
                });
            }
        }
    }
    // Common to the dropping modes: Qt sends the close alert and closes its handle. Without a
    // duplicate, as with AlertAndEnd, this also ends the TCP connection.
    socket->disconnectFromHost();
}

// Each step stops at the first failure and puts the reason into error, which may be null.
bool SandboxServer::start(quint16 port, QString* error)
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    m_certificate = SandboxCertificate::generate();
    if (m_certificate.certificatePem.isEmpty())
        return fail(QStringLiteral("could not make a certificate"));
    if (!m_dir.isValid())
        return fail(QStringLiteral("no temporary folder"));
    // The file lives in the server's temporary folder, which is removed together with the server,
    // so caFile() is of no use after that.
    m_caFile = m_dir.filePath(QStringLiteral("sandbox-ca.pem"));
    QFile ca(m_caFile);
    if (!ca.open(QIODevice::WriteOnly) || ca.write(m_certificate.certificatePem) < 0)
        return fail(QStringLiteral("could not write %1").arg(m_caFile));
    // Closing flushes the file, so a client can load it as soon as start returns.
    ca.close();

    // The TLS set-up has to come before listening.
    if (m_offersHttp2) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(m_certificate.certificate());
        tls.setPrivateKey(m_certificate.privateKey());
        tls.setAllowedNextProtocols({ QSslConfiguration::ALPNProtocolHTTP2, QSslConfiguration::NextProtocolHttp1_1 });
        sslSetup(tls);
    } else {
        sslSetup(m_certificate.certificate(), m_certificate.privateKey());
    }
    // listen returns the port really bound, or 0 on failure. With port 0 asked for, this is where
    // the chosen one becomes known to baseUrl.
    m_port = listen(QHostAddress::LocalHost, port);
    if (m_port == 0)
        return fail(QStringLiteral("could not listen on 127.0.0.1:%1").arg(port));
    return true;
}

QUrl SandboxServer::baseUrl() const { return QUrl(QStringLiteral("https://127.0.0.1:%1/").arg(m_port)); }

QString SandboxServer::normalisePath(const QString& path)
{
    return path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
}

// The key is the method in capitals, a space and the path: "get" with "orders" becomes "GET
// /orders". Installing the same pair again replaces the earlier handler. Requests are looked up by
// their decoded path, so the path is given here without percent-encoding.
void SandboxServer::on(const QByteArray& method, const QString& path, Handler handler)
{
    m_handlers.insert(
        QString::fromLatin1(method.toUpper()) + QLatin1Char(' ') + normalisePath(path), std::move(handler));
}

void SandboxServer::setFallback(Handler handler) { m_fallback = std::move(handler); }

void SandboxServer::clearHandlers() { m_handlers.clear(); }

// Matches the path alone, whatever the method, in order of arrival.
QList<RecordedRequest> SandboxServer::requestsTo(const QString& path) const
{
    QList<RecordedRequest> found;
    const QString wanted = normalisePath(path);
    for (const RecordedRequest& r : m_requests) {
        if (r.path == wanted)
            found.append(r);
    }
    return found;
}

bool SandboxServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    // A connection is not idle while a request on it waits for its answer.
    if (auto* idle = socket->findChild<QTimer*>(QStringLiteral("idleClose"), Qt::FindDirectChildrenOnly))
        idle->stop();
    // The mark sits on the socket itself, so a kept-alive connection counts once however many
    // requests it carries.
    const char* const Counted = "sandbox.connectionCounted";
    if (!socket->property(Counted).toBool()) {
        socket->setProperty(Counted, true);
        ++m_connectionsUsed;
    }
    RecordedRequest recorded;
    const QMetaEnum methods = QMetaEnum::fromType<QHttpServerRequest::Method>();
    // Qt spells the enum keys "Get" or "Post"; capitals make them match the keys that on() builds.
    recorded.method = QByteArray(methods.valueToKey(static_cast<int>(request.method()))).toUpper();
    recorded.path = request.url().path(QUrl::FullyDecoded);
    // Kept encoded, because decodeQuery has to split at "&" and "=" before it decodes.
    recorded.rawQuery = request.url().query(QUrl::FullyEncoded).toLatin1();
    recorded.query = RecordedRequest::decodeQuery(recorded.rawQuery);
    recorded.headers = request.headers();
    recorded.body = request.body();
    if (const auto* tls = qobject_cast<const QSslSocket*>(socket))
        recorded.protocol = tls->sslConfiguration().nextNegotiatedProtocol();
    // Recorded and announced before the handler runs, so slots and the handler already find this
    // request in requests().
    m_requests.append(recorded);
    Q_EMIT requestReceived(recorded);

    // A copy of the handler, so it may install or clear handlers while it runs without destroying
    // itself.
    const Handler handler
        = m_handlers.value(QString::fromLatin1(recorded.method) + QLatin1Char(' ') + recorded.path, m_fallback);
    SandboxResponse response = handler(recorded);
    if (m_dripPaths.contains(recorded.path) || m_dripPaths.contains(QStringLiteral("*")))
        response.dripMs = m_dripMs;
    // The handler has run and its effects stay, but its whole response is replaced, with the
    // status, headers and delay it had set.
    if (m_deepPaths.contains(recorded.path)) {
        constexpr qsizetype Depth = 20000;
        response = SandboxResponse::json(
            R"({"code":0,"data":)" + QByteArray(Depth, '[') + QByteArray(Depth, ']') + R"(,"message":""})");
    }
    // Tested after the handler ran and before a responder exists: the change is made, no byte goes
    // back, and onAnswered is not called.
    if (response.lost || losesRepliesTo(recorded.path)) {
        socket->disconnectFromHost();
        return true;
    }

    auto responder = std::make_unique<QHttpServerResponder>(makeResponder(request, socket));
    // The responder is kept so that the exchange stays open, and the socket is noted for
    // loseHeldReplies. The idle timer was stopped above and is not started again, so it does not
    // cut the wait short.
    if (response.never) {
        m_held.push_back(std::move(responder));
        m_silent.append(socket);
        return true;
    }
    if (response.delayMs > 0) {
        // The client may hang up during the delay, so the socket is held through a guarded
        // pointer, and the responder is shared with the lambda to keep it alive until the timer
        // fires.
        QPointer<QTcpSocket> alive(socket);
        std::shared_ptr<QHttpServerResponder> later(std::move(responder));
        QTimer::singleShot(response.delayMs, this, [this, alive, later, response] {
            if (alive) {
                respond(*later, response, alive);
                watchIdle(alive);
            }
            // Runs even if the client has gone in the meantime, so whoever waits for it is not
            // left hanging.
            if (response.onAnswered)
                response.onAnswered();
        });
        return true;
    }
    respond(*responder, response, socket);
    if (response.onAnswered)
        response.onAnswered();
    // A stalled or trickling reply is not finished, so its responder is kept and the connection
    // does not count as idle. A reply without a length ends by closing the connection, which
    // leaves nothing to watch.
    if ((response.stallAfter >= 0 && !response.closeAfterStall) || response.dripMs > 0)
        m_held.push_back(std::move(responder));
    else if (!response.withoutLength)
        watchIdle(socket);
    return true;
}

void SandboxServer::loseHeldReplies()
{
    // The list is emptied before the first disconnect, so nothing triggered by closing can alter
    // it during the loop, and a second call finds only replies held since.
    for (const QPointer<QTcpSocket>& socket : std::exchange(m_silent, {})) {
        if (socket)
            socket->disconnectFromHost();
    }
}

void SandboxServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
}

void SandboxServer::respond(QHttpServerResponder& responder, const SandboxResponse& response, QTcpSocket* socket)
{
    responder.writeStatusLine(static_cast<QHttpServerResponder::StatusCode>(response.status));
    responder.writeHeader("Content-Type", response.contentType);
    // The length announced is always that of the full body, even if less will be sent. With a body
    // of 100 bytes and stallAfter at 10, the client is told 100, gets 10 and waits for the other
    // 90.
    if (response.withoutLength)
        responder.writeHeader("Connection", "close");
    else
        responder.writeHeader("Content-Length", QByteArray::number(response.body.size()));
    for (const auto& [key, value] : response.headers)
        responder.writeHeader(key, value);
    // Dripping is tested before stalling and wins if both are set. The first byte goes through the
    // responder right behind the headers, the later ones straight into the socket.
    if (response.dripMs > 0 && socket && !response.body.isEmpty()) {
        responder.writeBody(response.body.left(1));
        auto* timer = new QTimer(socket);
        // Counts the bytes sent, starting after the one just written. A body of 3 bytes takes two
        // ticks more, and the third tick stops the timer. The timer belongs to the socket, so a
        // closed and deleted connection ends it too.
        auto sent = std::make_shared<qsizetype>(1);
        const QByteArray body = response.body;
        connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body] {
            if (*sent >= body.size()) {
                timer->stop();
                return;
            }
            socket->write(body.mid((*sent)++, 1));
        });
        timer->start(response.dripMs);
        return;
    }
    // With 0 only the headers go out; a value beyond the body's size sends all of it.
    if (response.stallAfter >= 0) {
        responder.writeBody(response.body.left(response.stallAfter));
        if (response.closeAfterStall && socket)
            socket->disconnectFromHost();
        return;
    }
    if (socket && response.body.size() > SandboxStreamChunk) {
        // A large body goes out as the connection takes it, as a server sends
        // a file. Written in one call, all of it was encrypted at once before
        // the first byte left, and a client heard nothing for longer than
        // its inactivity limit.
        responder.writeBody(response.body.left(SandboxStreamChunk));
        // The offset is shared between calls of the lambda. A body of 2.5 MiB leaves as 1 MiB
        // here, then 1 MiB and 0.5 MiB as the socket drains.
        auto sent = std::make_shared<qsizetype>(SandboxStreamChunk);
        const QByteArray body = response.body;
        const bool closeAtEnd = response.withoutLength;
        const QPointer<QTcpSocket> alive(socket);
        // Holds the connection's own handle so that the lambda can disconnect itself. It has to
        // exist before connect, which captures it.
        auto feeding = std::make_shared<QMetaObject::Connection>();
        *feeding = connect(socket, &QIODevice::bytesWritten, this, [this, alive, sent, body, closeAtEnd, feeding] {
            if (!alive)
                return;
            // Refills only while less than one chunk is waiting, so the socket's unsent data stays
            // under about two chunks however large the body is.
            while (*sent < body.size() && alive->bytesToWrite() < SandboxStreamChunk) {
                const qsizetype length = std::min(SandboxStreamChunk, body.size() - *sent);
                alive->write(body.constData() + *sent, length);
                *sent += length;
            }
            if (*sent < body.size()) {
                // Not idle while its answer is still going out.
                if (!closeAtEnd)
                    watchIdle(alive);
                return;
            }
            // Done before closing: flushing the rest emits bytesWritten again, and so would later
            // answers on a connection kept alive.
            disconnect(*feeding);
            if (closeAtEnd)
                alive->disconnectFromHost();
        });
        return;
    }
    responder.writeBody(response.body);
    // Without a length the close is what tells the client the body is complete. disconnectFromHost
    // first sends what is still waiting.
    if (response.withoutLength && socket)
        socket->disconnectFromHost();
}
