/*
 * Sets up the TLS listener, the file server and the engine's expiry timer, then wraps accepted
 * sockets in sessions that all work on the one engine. A file travels in three steps:
 * requestUpload issues a ticket and a PUT route, the upload fills the ticket, and takeTicket uses
 * it up and opens the download. The seeding calls sign a temporary actor in, act and sign it out
 * again. The fault settings are mostly just stored here; sessions consult them as requests come
 * in. start has to succeed before clients can connect, and the engine must outlive the sessions.
 */
#include "ChatServiceDouble.h"

#include "ChatServiceSession.h"
#include "SlowReadRelay.h"
#include "platform/chat/ChatSignature.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/net/ChatWire.h"
#include "platform/files/SafeFileName.h"

#include <QDateTime>
#include <QFile>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QWebSocket>
#include <QWebSocketServer>

using namespace kolvane::chat;

namespace {
// The service acting as a user on its own side: nobody listens to its events.
struct ServiceActor : ChatWireEventWriter {
    void sendEvent(const QString&, const ordered_json&) override { }
};
} // namespace

ChatServiceDouble::ChatServiceDouble(const QByteArray& signatureKey, qint64 appId, QObject* parent)
    : QObject(parent)
    , m_signatureKey(signatureKey)
    , m_appId(appId)
{
    // The engine checks signatures with the same key that signatureFor signs with, so the seeding
    // calls can sign in like real clients.
    m_engine.setSignatureKey(signatureKey);
    // Expiries are looked for once a second, so a signature can outlive its end by about that
    // long. The timer runs only after start has succeeded.
    m_expiryTimer.setInterval(1000);
    connect(&m_expiryTimer, &QTimer::timeout, this, [this] { m_engine.checkExpiries(); });
}

// Members are destroyed before the QObject base deletes its children. Left to that order, a
// session's destructor would call logout on an engine that no longer exists.
ChatServiceDouble::~ChatServiceDouble()
{
    // Sessions leave the engine before it goes.
    for (const auto& session : std::as_const(m_sessions))
        delete session.data();
    // Children acting on the engine (the demo's peers) go while it is still here.
    qDeleteAll(findChildren<QObject*>(QString(), Qt::FindDirectChildrenOnly));
}

// Each step that fails returns at once with its reason in error, which may be null.
bool ChatServiceDouble::start(quint16 port, QString* error)
{
    m_certificate = SandboxCertificate::generate(365, "kolvane sandbox chat");
    if (m_certificate.certificatePem.isEmpty() || !m_dir.isValid()) {
        if (error)
            *error = QStringLiteral("could not make the chat service's certificate");
        return false;
    }
    // Clients need this certificate to trust the listener. The file lies in the temporary
    // directory and disappears with the double.
    m_caFile = m_dir.filePath(QStringLiteral("chat-ca.pem"));
    QFile ca(m_caFile);
    // A short write counts as a failure too, since a truncated certificate would only show up
    // later as a failed handshake.
    if (!ca.open(QIODevice::WriteOnly)
        || ca.write(m_certificate.certificatePem) != m_certificate.certificatePem.size()) {
        if (error)
            *error = QStringLiteral("could not write the chat service's certificate");
        return false;
    }
    ca.close();

    m_server = new QWebSocketServer(QStringLiteral("kolvane chat double"), QWebSocketServer::SecureMode, this);
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(m_certificate.certificate());
    tls.setPrivateKey(m_certificate.privateKey());
    tls.setPeerVerifyMode(QSslSocket::VerifyNone); // clients bring no certificate
    m_server->setSslConfiguration(tls);
    connect(m_server, &QWebSocketServer::newConnection, this, [this] { accept(); });
    // Listens on the loopback address only. With port 0 the system picks the port, and url()
    // reports the one chosen.
    if (!m_server->listen(QHostAddress::LocalHost, port)) {
        if (error)
            *error = QStringLiteral("chat service could not listen: ") + m_server->errorString();
        return false;
    }
    // A server given through serveFilesOn before start is used as it is; otherwise the double
    // starts and owns one on a free port.
    if (!m_files) {
        m_ownFiles = std::make_unique<SandboxServer>();
        if (!m_ownFiles->start(0, error))
            return false;
        m_files = m_ownFiles.get();
    }
    m_expiryTimer.start();
    return true;
}

// Checks kind and size before anything is stored, so a refused request leaves no ticket and no
// route behind. A size of 0 is allowed, and so is exactly MaxFileBytes.
ChatResult<ordered_json> ChatServiceDouble::requestUpload(
    const QString& userID, const QString& name, qint64 size, const QString& kind)
{
    static const QStringList kinds
        = { QStringLiteral("image"), QStringLiteral("sound"), QStringLiteral("video"), QStringLiteral("file") };
    if (!kinds.contains(kind) || size < 0)
        return ChatResult<ordered_json>::failure(ChatCode::InvalidParameter, QStringLiteral("bad upload"));
    if (size > MaxFileBytes)
        return ChatResult<ordered_json>::failure(ChatCode::InvalidParameter, QStringLiteral("file is too large"));
    if (!m_files)
        return ChatResult<ordered_json>::failure(ChatCode::Failed, QStringLiteral("no file server"));
    // Sixteen random bytes are filled as four 32-bit words and become 32 hex digits, which serve
    // as both ticket id and file path.
    QByteArray random(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(random.data()), random.size() / 4);
    UploadTicket ticket;
    ticket.id = QString::fromLatin1(random.toHex());
    ticket.userID = userID;
    // A name that the check turns into an empty string is replaced by "file", so a ticket's name
    // is never empty.
    ticket.name = SafeFileName::check(name).isEmpty() ? QStringLiteral("file") : SafeFileName::check(name);
    ticket.kind = kind;
    ticket.size = size;
    ticket.path = QStringLiteral("/chatfiles/") + ticket.id;
    m_tickets.insert(ticket.id, ticket);
    const QString id = ticket.id;
    // The handler keeps the id and looks the ticket up again, because the ticket may have been
    // taken, or moved within the hash, by the time the upload arrives.
    m_files->on("PUT", ticket.path, [this, id](const RecordedRequest& request) {
        const auto it = m_tickets.find(id);
        // A second upload to the same ticket gets 404, as does one after the ticket was taken.
        if (it == m_tickets.end() || it->uploaded)
            return SandboxResponse::statusOnly(404);
        // The body must have exactly the announced size: a ticket for 1000 bytes refuses 999 with
        // 400 and stays open for another try.
        if (request.body.size() != it->size)
            return SandboxResponse::statusOnly(400);
        it->data = request.body;
        it->uploaded = true;
        SandboxResponse stored = SandboxResponse::statusOnly(201);
        // The delay is read when the upload arrives, so delayUploads also affects tickets issued
        // earlier.
        stored.delayMs = m_uploadDelayMs;
        return stored;
    });
    ordered_json data = ordered_json::object();
    data["ticket"] = ticket.id.toStdString();
    QUrl uploadUrl = fileUrl(ticket.path);
    if (m_uploadBytesPerSecond != 0) {
        if (!m_slowUploads) {
            // The stalled marker -1 becomes a rate of 0 for the relay, while a setting of 0 never
            // gets here and uploads go straight to the file server.
            m_slowUploads
                = std::make_unique<SlowReadRelay>(m_files->port(), std::max<qint64>(0, m_uploadBytesPerSecond));
            QString error;
            if (!m_slowUploads->start(0, &error))
                return ChatResult<ordered_json>::failure(ChatCode::Failed, error);
        }
        // Only the port changes; path and host stay, so the relayed upload still reaches the
        // ticket's route.
        uploadUrl.setPort(m_slowUploads->port());
    }
    data["uploadUrl"] = uploadUrl.toString().toStdString();
    return ChatResult<ordered_json>::success(data);
}

// An unknown id, another user's ticket and a file not yet uploaded all give nullopt and leave the
// ticket in place.
std::optional<ChatServiceDouble::UploadTicket> ChatServiceDouble::takeTicket(const QString& userID, const QString& id)
{
    const auto it = m_tickets.find(id);
    if (it == m_tickets.end() || it->userID != userID || !it->uploaded)
        return std::nullopt;
    // Copied before the erase, which invalidates the iterator.
    const UploadTicket ticket = *it;
    m_tickets.erase(it);
    const QByteArray data = ticket.data;
    // The download route exists from here on and holds the bytes itself, so it works without the
    // ticket.
    m_files->on("GET", ticket.path,
        [data](const RecordedRequest&) { return SandboxResponse::bytes(data, "application/octet-stream"); });
    return ticket;
}

QUrl ChatServiceDouble::fileUrl(const QString& path) const
{
    if (!m_files)
        return {};
    // The paths begin with a slash, so one at the end of the base is cut to avoid a double slash.
    QString base = m_files->baseUrl().toString();
    if (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return QUrl(base + path);
}

QUrl ChatServiceDouble::url() const
{
    return QUrl(QStringLiteral("wss://127.0.0.1:%1").arg(m_server ? m_server->serverPort() : 0));
}

QString ChatServiceDouble::signatureFor(const QString& userID, qint64 lifetimeSeconds) const
{
    // The end is counted in seconds on the engine's clock: at 5,000,900 ms the default lifetime
    // gives 5000 + 604800 = 609800.
    return ChatSignature::make(m_signatureKey, userID, m_engine.nowMs() / 1000 + lifetimeSeconds);
}

ChatResult<ChatMessage> ChatServiceDouble::sendAs(
    const QString& userID, const ChatMessage& message, const ChatSendOptions& options)
{
    // The actor lives on the stack, so it must be signed out before returning or the engine would
    // be left with a dangling observer.
    ServiceActor actor;
    const auto in = m_engine.login(&actor, userID, signatureFor(userID));
    if (!in.ok())
        return ChatResult<ChatMessage>::failureOf(in);
    auto sent = m_engine.send(&actor, message, options);
    m_engine.logout(&actor);
    return sent;
}

ChatResult<> ChatServiceDouble::reactAs(const QString& userID, const QString& msgID, const QString& reactionID)
{
    ServiceActor actor;
    const auto in = m_engine.login(&actor, userID, signatureFor(userID));
    if (!in.ok())
        return in;
    auto reacted = m_engine.react(&actor, msgID, reactionID, true);
    m_engine.logout(&actor);
    return reacted;
}

void ChatServiceDouble::failNext(const QString& op, int times, int code, const QString& desc)
{
    // Replaces an earlier setting for the same operation instead of adding to it.
    m_failures.insert(op, Failure { times, code, desc });
}

std::optional<std::pair<int, QString>> ChatServiceDouble::takeFailure(const QString& op)
{
    auto it = m_failures.find(op);
    if (it == m_failures.end() || it->times <= 0)
        return std::nullopt;
    // After failNext with times 2, two requests take the refusal and the third finds 0 and is
    // carried out.
    --it->times;
    return std::make_pair(it->code, it->desc);
}

ChatResult<> ChatServiceDouble::befriend(const QString& userID, const QString& otherID)
{
    // Needs two sign-ins in turn: userID applies, then otherID accepts that application. If
    // applying fails, nothing is accepted.
    auto applied = applyForFriendship(userID, otherID, {});
    if (!applied.ok())
        return applied;
    return asUser(
        otherID, [&](ChatEngineObserver* actor) { return m_engine.handleFriendApplication(actor, userID, true); });
}

ChatResult<> ChatServiceDouble::applyForFriendship(const QString& fromID, const QString& toID, const QString& wording)
{
    return asUser(fromID, [&](ChatEngineObserver* actor) { return m_engine.addFriend(actor, toID, wording); });
}

ChatResult<> ChatServiceDouble::applyToJoinGroup(const QString& fromID, const QString& groupID, const QString& message)
{
    return asUser(fromID, [&](ChatEngineObserver* actor) { return m_engine.joinGroup(actor, groupID, message); });
}

ChatResult<> ChatServiceDouble::asUser(
    const QString& userID, const std::function<ChatResult<>(ChatEngineObserver*)>& act)
{
    ServiceActor actor;
    const auto in = m_engine.login(&actor, userID, signatureFor(userID));
    if (!in.ok())
        return in;
    auto done = act(&actor);
    m_engine.logout(&actor);
    return done;
}

void ChatServiceDouble::release(const QString& op)
{
    // The hold is lifted before the signal, so requests that arrive from then on are no longer
    // queued.
    m_held.remove(op);
    emit released(op);
}

void ChatServiceDouble::clearFaults()
{
    // release changes m_held, so the loop runs over a copy. Held requests go first, while failures
    // and lost answers still apply to them.
    const QSet<QString> held = m_held;
    for (const QString& op : held)
        release(op);
    m_silenced.clear();
    m_lostAnswers.clear();
    m_delays.clear();
    m_uploadDelayMs = 0;
    m_failures.clear();
    m_refusing = false;
}

void ChatServiceDouble::accept()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QWebSocket* socket = m_server->nextPendingConnection()) {
        if (m_refusing) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto* session = new ChatServiceSession(*this, socket);
        // A session leaves the engine as it goes: one whose client hung up
        // waits for its deferred delete, and if the double goes first, it
        // goes among the double's children while the engine is still here.
        session->setParent(this);
        m_sessions.append(session);
        connect(socket, &QWebSocket::disconnected, session, [this, session] {
            m_sessions.removeAll(session);
            session->deleteLater();
        });
    }
}

void ChatServiceDouble::dropAll()
{
    // abort() can emit disconnected at once, and that handler removes the session from m_sessions;
    // the copy keeps the loop valid.
    const auto sessions = m_sessions;
    for (const auto& session : sessions) {
        if (session)
            session->socket()->abort();
    }
}

// Sends the text as given, past the engine, to signed-in and other connections alike.
void ChatServiceDouble::pushToAll(const QString& frameText)
{
    for (const auto& session : std::as_const(m_sessions)) {
        if (session)
            session->socket()->sendTextMessage(frameText);
    }
}

int ChatServiceDouble::sessionCount() const
{
    // Counts open connections, whether signed in or not.
    int count = 0;
    for (const auto& session : m_sessions)
        count += session ? 1 : 0;
    return count;
}

QStringList ChatServiceDouble::operations() const
{
    QStringList ops;
    for (const auto& call : m_requests)
        ops.append(call.operation);
    return ops;
}

void ChatServiceDouble::record(const ChatRecordedCall& call)
{
    // Stored before the signal, so a listener already finds the call in requests().
    m_requests.append(call);
    Q_EMIT requestReceived(call);
}
