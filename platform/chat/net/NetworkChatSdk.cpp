/*
 * Runs chat operations over a single web socket: an operation becomes a numbered request frame,
 * and onFrame matches the answer to it by id through m_calls. startCall registers a call, finish
 * ends it, and CallAwaiter wakes the coroutine that waits for it. m_phase steers the rest: calls
 * made while signing in or waiting to reconnect are queued, and signInFinished sends them. initSdk
 * must come before login, and login before other requests. Messages are first created on the
 * device in m_created, then sent by their local id; events from the service are posted to the
 * listeners.
 */
#include "platform/chat/net/NetworkChatSdk.h"

#include "platform/chat/ChatTypes.h"
#include "platform/chat/net/ChatFileUpload.h"
#include "platform/json/JsonText.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QUuid>
#include <QWebSocket>

#include <algorithm>

namespace kolvane::chat {

namespace {
// Pairs go in one after another, so a key given twice keeps its first place and takes the last
// value.
ordered_json arguments(std::initializer_list<std::pair<const char*, ordered_json>> pairs)
{
    // Made an object explicitly, because a default JSON value is null and an empty list of pairs
    // would then go out as null instead of {}.
    ordered_json args = ordered_json::object();
    for (const auto& [key, value] : pairs)
        args[key] = value;
    return args;
}

// The message as it goes to the service: no device-only values, no local paths.
ordered_json wireMessage(ChatMessage message)
{
    message.localCustomData.clear();
    message.localCustomInt.reset();
    // Built field by field: what is not named here does not go out, so a new message field must be
    // added by hand. An image element adds nothing; such a message carries its elemType, and
    // sendOnce adds the upload ticket or the id of the forwarded original.
    ordered_json out = ordered_json::object();
    out["elemType"] = message.elemType;
    out["groupAtUserList"] = ChatJson::toValue(message.groupAtUserList);
    if (message.textElem)
        out["textElem"] = message.textElem->toJson();
    if (message.customElem)
        out["customElem"] = message.customElem->toJson();
    if (message.locationElem)
        out["locationElem"] = message.locationElem->toJson();
    if (message.faceElem)
        out["faceElem"] = message.faceElem->toJson();
    if (message.mergerElem)
        out["mergerElem"] = message.mergerElem->toJson();
    // Of a file only what the service cannot know: duration, type, display name.
    if (message.soundElem) {
        // A fresh element with just the duration set, so the path and whatever else the local
        // element holds keep their defaults in the JSON.
        ChatSoundElem sound;
        sound.duration = message.soundElem->duration;
        out["soundElem"] = sound.toJson();
    }
    if (message.videoElem) {
        ChatVideoElem video;
        video.videoType = message.videoElem->videoType;
        video.duration = message.videoElem->duration;
        out["videoElem"] = video.toJson();
    }
    if (message.fileElem) {
        ChatFileElem file;
        file.fileName = message.fileElem->fileName;
        out["fileElem"] = file.toJson();
    }
    return out;
}

// The send options form the outer object and the message sits inside it under "message", where
// sendOnce later puts "ticket" or "forwardOf".
ordered_json wireSendArguments(const ChatSendOptions& options, const ChatMessage& created)
{
    auto args = options.toJson();
    // Device-only data: sent() writes it to the local store once the service has accepted the
    // message.
    args.erase("localCustomData");
    args["message"] = wireMessage(created);
    return args;
}

// A range test: it relies on the file kinds standing next to each other in ElemType, with Image
// first and File last. A kind inserted between them would be treated as an upload.
bool isFileMessage(const ChatMessage& m) { return m.elemType >= ElemType::Image && m.elemType <= ElemType::File; }

// Goes by which element is set, not by elemType; the first one found wins. With none set the path
// is empty, which sendableFile refuses as "file not found".
QString localPathOf(const ChatMessage& m)
{
    if (m.imageElem)
        return m.imageElem->path;
    if (m.soundElem)
        return m.soundElem->path;
    if (m.videoElem)
        return m.videoElem->videoPath;
    if (m.fileElem)
        return m.fileElem->path;
    return {};
}

// Here elemType decides, unlike in localPathOf. The default covers File itself.
QString kindOf(const ChatMessage& m)
{
    switch (m.elemType) {
    case ElemType::Image:
        return QStringLiteral("image");
    case ElemType::Sound:
        return QStringLiteral("sound");
    case ElemType::Video:
        return QStringLiteral("video");
    default:
        return QStringLiteral("file");
    }
}

// A local file to send: it must exist and be small enough, checked before anything goes out.
ChatResult<QFileInfo> sendableFile(const QString& path)
{
    const QFileInfo file(path);
    // isFile() is false for a missing path and for a folder, so both end here.
    if (path.isEmpty() || !file.isFile())
        return ChatResult<QFileInfo>::failure(ChatCode::InvalidParameter, QStringLiteral("file not found"));
    // A file of exactly MaxFileBytes still passes.
    if (file.size() > NetworkChatSdk::MaxFileBytes)
        return ChatResult<QFileInfo>::failure(
            ChatCode::InvalidParameter, QStringLiteral("file is larger than 100 MiB"));
    return ChatResult<QFileInfo>::success(file);
}

// Only the bare file name is told, without its folders. The size is what QFileInfo read for the
// check in sendableFile, so both speak of the same number.
ordered_json uploadArguments(const ChatMessage& created, const QFileInfo& file)
{
    ordered_json args = ordered_json::object();
    args["name"] = file.fileName().toStdString();
    args["size"] = file.size();
    args["kind"] = kindOf(created).toStdString();
    return args;
}

// A missing key, a value that is not a string and data that is not an object all give an empty
// string instead of an exception; upload() then refuses the ticket.
QString ticketField(const ordered_json& data, const char* key)
{
    const auto it = data.find(key);
    return it != data.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

bool isUploadUrl(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (scheme == QStringLiteral("https"))
        return true;
    // A host name that is not a literal address gives a null QHostAddress, which is not loopback.
    // So http to "localhost" or a loopback address passes, and http to a named machine does not.
    const QHostAddress host(url.host());
    return scheme == QStringLiteral("http") && (url.host() == QStringLiteral("localhost") || host.isLoopback());
}

const QString NotSignedInText = QStringLiteral("not signed in to the chat service");
const QString LostText = QStringLiteral("the connection to the chat service was lost");
const QString UnreachableText = QStringLiteral("the chat service could not be reached");
const QString TimedOutText = QStringLiteral("the chat service did not answer in time");
} // namespace

// Lets a coroutine wait for a Call. The shared pointer keeps the call alive after finish has taken
// it out of m_calls, so its result can be read on resuming. A call has room for one waiter: a
// second one awaiting the same call would replace the first.
struct NetworkChatSdk::CallAwaiter {
    CallAwaiter(std::shared_ptr<Call> c, QObject* context)
        : call(std::move(c))
        , context(context)
    {
    }
    std::shared_ptr<Call> call;
    QObject* context;
    // Never ready at once, so that even a call refused inside startCall resumes its caller from
    // the event loop and not in the middle of the caller's own stack.
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // A finished call will not pass through finish again, so the wake-up has to be scheduled
        // here. Otherwise the handle is left for finish. The timer is bound to the context, so
        // nothing resumes once that is destroyed.
        if (call->done)
            QTimer::singleShot(0, context, [handle] { handle.resume(); });
        else
            call->waiter = handle;
    }
    void await_resume() const noexcept { }
};

// Opens no connection: that waits for login. The store's path is taken from m_options because the
// parameter has been moved from, so m_options has to be declared before m_localStore.
NetworkChatSdk::NetworkChatSdk(QUrl url, NetworkChatOptions options)
    : m_url(std::move(url))
    , m_options(std::move(options))
    , m_localStore(std::make_unique<ChatLocalStore>(m_options.localStorePath))
{
    // These three fire once per start. The ping timer stays repeating and runs from a successful
    // sign-in until closeSocket.
    m_reconnectTimer.setSingleShot(true);
    m_pongTimer.setSingleShot(true);
    m_connectTimer.setSingleShot(true);
    QObject::connect(&m_reconnectTimer, &QTimer::timeout, &m_context, [this] { beginSignIn(); });
    QObject::connect(&m_pingTimer, &QTimer::timeout, &m_context, [this] { ping(); });
    QObject::connect(&m_pongTimer, &QTimer::timeout, &m_context,
        [this] { connectionDropped(QStringLiteral("no answer to a ping")); });
    QObject::connect(&m_connectTimer, &QTimer::timeout, &m_context,
        [this] { connectionDropped(QStringLiteral("connecting took too long")); });
}

NetworkChatSdk::~NetworkChatSdk()
{
    // Awaiting callers stay suspended: their coroutines must not run on into a
    // client that is gone.
    closeSocket();
}

// Wss is accepted to any host, plain ws only to this machine. "ws" to "LocalHost" passes, "ws" to
// another host name fails.
bool NetworkChatSdk::isAcceptableUrl(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("wss"))
        return true;
    if (scheme != QStringLiteral("ws"))
        return false;
    if (url.host().compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    // No name is looked up here: a host that is not a literal address gives a null address and is
    // refused.
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

// ---- calls ---------------------------------------------------------------------

template <class T> ChatResult<T> NetworkChatSdk::resultOf(const Call& call)
{
    // A failed call is not decoded, so its code and text reach the caller whatever the payload
    // holds.
    if (call.code != 0)
        return ChatResult<T>::failure(call.code, call.desc);
    // Decoding throws when the payload has another shape than T. Turned into a failure here, a
    // malformed answer does not throw through the coroutines that await it.
    try {
        return ChatResult<T>::success(ChatWire::decode<T>(call.data));
    } catch (const std::exception&) {
        return ChatResult<T>::failure(ChatCode::Failed, QStringLiteral("the chat service's answer could not be read"));
    }
}

// The common path of an operation: start, wait, decode, add the device's own values. The
// parameters are taken by value because the coroutine outlives the caller's arguments. A refusal
// by startCall comes back the same way as one by the service.
template <class T> ChatSdk::Answer<T> NetworkChatSdk::request(QString op, ordered_json args)
{
    auto call = startCall(op, std::move(args));
    CallAwaiter awaiter(call, &m_context);
    co_await awaiter;
    auto result = resultOf<T>(*call);
    if (result.ok())
        result.data = localisedData(std::move(result.data));
    co_return result;
}

// Never returns null. A call refused here is already done when it is returned, and its onDone has
// run by then, so a callback must not count on the caller having stored the returned pointer.
std::shared_ptr<NetworkChatSdk::Call> NetworkChatSdk::startCall(
    const QString& op, ordered_json args, std::function<void(const Call&)> onDone)
{
    auto call = std::make_shared<Call>();
    // The counter is never set back on a new connection, so an answer cannot be matched to a call
    // from an earlier one. logout draws from it as well.
    call->id = m_nextId++;
    call->op = op;
    call->args = std::move(args);
    call->onDone = std::move(onDone);
    if (!m_initialised) {
        finish(call, ChatCode::NotInitialised, QStringLiteral("chat client not initialised"));
        return call;
    }
    // Login is let through because it is what ends the signed-out state. Other operations fail at
    // once instead of queuing for a sign-in that may never come.
    if (m_phase == Phase::SignedOut && op != QLatin1String("login")) {
        finish(call, ChatCode::NotSignedIn, NotSignedInText);
        return call;
    }
    m_calls.insert(call->id, call);
    // Weak, so that the timer does not keep a finished call and its payload in memory. The time
    // runs from here and not from sending: a call queued during a reconnect can time out without
    // ever going out.
    const std::weak_ptr<Call> weak = call;
    QTimer::singleShot(m_options.requestTimeoutMs, &m_context, [this, weak] {
        if (const auto late = weak.lock())
            finish(late, ChatCode::TimedOut, TimedOutText);
    });
    // In the other phases the call stays in m_calls until signInFinished sends it. The login call
    // is sent by the connected handler.
    if (m_phase == Phase::Ready)
        send(*call);
    return call;
}

// Without a socket the call stays unsent and queued. The flag keeps signInFinished, which walks
// through all open calls, from sending one twice.
void NetworkChatSdk::send(Call& call)
{
    if (!m_socket || call.sent)
        return;
    call.sent = true;
    m_socket->sendTextMessage(ChatWire::request(call.id, call.op, call.args));
}

// The one place where a call ends, whether by answer, timeout, lost connection or end of session.
// The pointer is taken by value on purpose: connectionDropped and endSession pass m_signIn, which
// signInFinished resets while this function is still using the call.
void NetworkChatSdk::finish(std::shared_ptr<Call> call, int code, const QString& desc, const ordered_json& data)
{
    // The first outcome stands. A timeout that fires after the answer, or a failAll working from
    // an older list, changes nothing.
    if (call->done)
        return;
    call->done = true;
    call->code = code;
    call->desc = desc;
    call->data = data;
    // Removed before onDone runs, because the callback may end the session and so fail the calls
    // still in m_calls; this one must not be among them.
    m_calls.remove(call->id);
    if (call->onDone)
        call->onDone(*call);
    // onDone has run within this call, whereas the coroutine resumes on a later turn, when the
    // changes of state around finish are complete.
    if (const auto waiter = call->waiter) {
        call->waiter = {};
        QTimer::singleShot(0, &m_context, [waiter] { waiter.resume(); });
    }
}

// With onlySent, calls that never left stay queued and go out after the next sign-in. For those
// already sent nobody can tell whether the service acted on them, so they fail.
void NetworkChatSdk::failAll(int code, const QString& desc, bool onlySent)
{
    // A copy of the list, because finish removes entries from m_calls and callbacks may add new
    // ones during the loop.
    const auto calls = m_calls.values();
    for (const auto& call : calls) {
        if (!onlySent || call->sent)
            finish(call, code, desc);
    }
}

// ---- connection ----------------------------------------------------------------

void NetworkChatSdk::beginSignIn()
{
    // Serves both login and the reconnect timer, so an earlier socket may still be there. Closing
    // it first also detaches its handlers.
    closeSocket();
    m_reconnectTimer.stop();
    // Set before startCall below: were the phase still Ready, the login frame would be sent on a
    // socket that is not open yet.
    m_phase = Phase::SigningIn;
    postToSdkListener([](auto* l) { l->onConnecting(); });

    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, &m_context);
    m_socket = socket;
    // The extra certificates are added to the system's default ones and do not replace them.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    if (!m_options.caCertificates.isEmpty())
        tls.addCaCertificates(m_options.caCertificates);
    socket->setSslConfiguration(tls);
    // Both limits are needed, as one message may be split over several frames.
    socket->setMaxAllowedIncomingMessageSize(ChatWire::MaxFrameBytes);
    socket->setMaxAllowedIncomingFrameSize(ChatWire::MaxFrameBytes);

    ordered_json args = ordered_json::object();
    args["appId"] = m_appId;
    args["userID"] = text(m_userID);
    args["userSig"] = text(m_userSig);
    // Registered before the socket opens, so the login's request timeout also covers the time
    // spent connecting. signInFinished runs from finish, whatever way the login ends.
    m_signIn = startCall(QStringLiteral("login"), std::move(args), [this](const Call& call) { signInFinished(call); });

    // Like the handlers below, it compares its own socket with m_socket, so that a signal from a
    // replaced socket cannot touch the present connection.
    QObject::connect(socket, &QWebSocket::connected, &m_context, [this, socket] {
        if (socket != m_socket)
            return;
        m_connectTimer.stop();
        if (m_signIn)
            send(*m_signIn);
    });
    QObject::connect(socket, &QWebSocket::disconnected, &m_context, [this, socket] {
        if (socket == m_socket)
            connectionDropped(QStringLiteral("closed"));
    });
    QObject::connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), &m_context,
        [this, socket](QAbstractSocket::SocketError) {
            // An error on an established connection is left to the disconnected signal. Before
            // that, this is what reports the failure; if both signals come, the first clears
            // m_socket and the second no longer matches.
            if (socket == m_socket && socket->state() != QAbstractSocket::ConnectedState)
                connectionDropped(QStringLiteral("could not connect"));
        });
    QObject::connect(socket, &QWebSocket::sslErrors, &m_context, [](const QList<QSslError>& errors) {
        // Never ignored: the connection fails. The reason is logged, the peer's words are not.
        for (const auto& error : errors)
            qInfo().noquote() << QStringLiteral("chat service certificate refused: ") + error.errorString();
    });
    QObject::connect(socket, &QWebSocket::textMessageReceived, &m_context, [this, socket](const QString& message) {
        if (socket == m_socket)
            onFrame(message);
    });
    QObject::connect(socket, &QWebSocket::pong, &m_context, [this, socket] {
        if (socket == m_socket)
            m_pongTimer.stop();
    });
    // Started before open, so that a failure reported during open finds the timer running and
    // closeSocket can stop it.
    m_connectTimer.start(m_options.connectTimeoutMs);
    socket->open(m_url);
}

// The callback of the login call, with three outcomes: signed in, no reply (try again later), or
// refused (the session ends). It runs inside finish, before the caller of login resumes.
void NetworkChatSdk::signInFinished(const Call& call)
{
    // Cleared first, so that endSession and connectionDropped take the sign-in as over and do not
    // finish it again. The call itself stays alive through the pointer finish holds.
    m_signIn.reset();
    if (call.code == 0) {
        m_phase = Phase::Ready;
        // The next loss of connection starts again with the shortest wait in the list.
        m_attempt = 0;
        m_pingTimer.start(m_options.pingIntervalMs);
        // Calls queued while there was no session go out now, ahead of the requests afterSignIn
        // makes.
        const auto waiting = m_calls.values();
        for (const auto& waitingCall : waiting)
            send(*waitingCall);
        postToSdkListener([](auto* l) { l->onConnectSuccess(); });
        afterSignIn();
        return;
    }
    if (!call.answered && (call.code == ConnectionLost || call.code == ChatCode::TimedOut)) {
        // The service never said no: try again with the signature held in memory.
        closeSocket();
        // The caller of login is told of the failure, yet the client goes on trying. Waiting is
        // not SignedOut, so new calls are queued meanwhile, each until its own timeout.
        m_phase = Phase::Waiting;
        const int code = call.code;
        const QString desc = call.desc;
        postToSdkListener([code, desc](auto* l) { l->onConnectFailed(code, desc); });
        scheduleReconnect();
        return;
    }
    // The login call is already done and keeps the code it ended with; the calls queued behind it
    // fail as not signed in.
    endSession(ChatCode::NotSignedIn, NotSignedInText);
}

// The common end of a broken connection. One loss can be noticed by several timers and signals;
// after the first, m_socket is null and the rest return at once.
void NetworkChatSdk::connectionDropped(const QString& reason)
{
    if (!m_socket)
        return;
    qInfo().noquote() << QStringLiteral("chat connection dropped: ") + reason;
    // Aborted instead of closed: a peer that has stopped answering would not complete a closing
    // handshake.
    closeSocket(false);
    // If the login had been sent, it fails in here, and signInFinished has already moved to
    // Waiting and scheduled the retry; neither branch below then applies. If the connection never
    // came up, the login is unsent, survives this line and is finished just below as unreachable.
    failAll(ConnectionLost, LostText, true);
    if (m_signIn) {
        finish(m_signIn, ConnectionLost, UnreachableText);
        return;
    }
    if (m_phase == Phase::Ready) {
        m_phase = Phase::Waiting;
        postToSdkListener([](auto* l) { l->onConnecting(); });
        scheduleReconnect();
    }
}

void NetworkChatSdk::scheduleReconnect()
{
    // The attempt number picks the delay, and the last one repeats: with delays 1000 and 5000,
    // attempts 0, 1 and 2 wait 1000, 5000 and 5000 ms. An empty list means 30000.
    const auto& delays = m_options.reconnectDelaysMs;
    const int base = delays.isEmpty() ? 30000 : delays.value(std::min<int>(m_attempt, delays.size() - 1));
    ++m_attempt;
    // The random number lies from 0 up to but not including 1, so the factor spreads evenly around
    // 1: a jitter of 0.2 turns 1000 ms into 800 to 1200. This keeps many clients from returning at
    // the same moment. A jitter above 1 could make the wait negative, hence the max below.
    const double spread = 1.0 + m_options.reconnectJitter * (2.0 * QRandomGenerator::global()->generateDouble() - 1.0);
    m_reconnectTimer.start(std::max(0, int(base * spread)));
}

void NetworkChatSdk::closeSocket(bool graceful)
{
    // The timers are stopped even when there is no socket, so none can fire into a later
    // connection.
    m_connectTimer.stop();
    m_pingTimer.stop();
    m_pongTimer.stop();
    if (!m_socket)
        return;
    QWebSocket* socket = m_socket;
    // Cleared and disconnected before closing, because closing emits signals that would otherwise
    // come back as a dropped connection.
    m_socket = nullptr;
    QObject::disconnect(socket, nullptr, &m_context, nullptr);
    if (graceful)
        socket->close();
    else
        socket->abort();
    // Not deleted directly: this can run inside one of the socket's own signal handlers, for
    // instance from onFrame.
    socket->deleteLater();
}

// Ends the session for good, with no reconnect. m_userID is kept on purpose, as login compares it
// with the next account; logout clears it itself.
void NetworkChatSdk::endSession(int code, const QString& desc)
{
    // A counter and not a flag: a send that was uploading can tell that its session ended even
    // when a new one has begun since.
    ++m_sessionsEnded;
    m_reconnectTimer.stop();
    // Set before calls are failed, so that a request started from one of their callbacks is
    // refused instead of queued.
    m_phase = Phase::SignedOut;
    m_userSig.clear();
    m_attempt = 0;
    closeSocket();
    // This runs signInFinished. With NotSignedIn it calls endSession once more, which finds
    // m_signIn empty and goes no deeper. With ConnectionLost, as login passes it, it schedules a
    // reconnect, which the beginSignIn that follows in login stops again.
    if (m_signIn)
        finish(m_signIn, code, desc);
    // Unsent calls fail too: left in the queue, they would go out in the next session, perhaps
    // under another account.
    failAll(code, desc, false);
}

// Runs after each successful sign-in, reconnects included, to bring the listeners up to date on
// what changed while the client was away. It uses callbacks because no coroutine waits for the
// results.
void NetworkChatSdk::afterSignIn()
{
    startCall(QStringLiteral("getTotalUnreadMessageCount"), ordered_json::object(), [this](const Call& call) {
        const std::optional<int> read = JsonText::integer<int>(call.data);
        if (call.code != 0 || !read)
            return;
        const int count = *read;
        post([this, count] {
            deliver(m_conversationListeners, [&](auto* l) { l->onTotalUnreadMessageCountChanged(count); });
        });
    });
    // Posted before the list is asked for, so listeners see the start ahead of the finish or the
    // failure.
    post([this] { deliver(m_conversationListeners, [](auto* l) { l->onSyncServerStart(); }); });
    ordered_json args = ordered_json::object();
    args["nextSeq"] = "";
    // Just the first page is read here, starting from an empty nextSeq; further pages are up to
    // callers of getConversationList.
    args["count"] = ChatWire::MaxPageCount;
    startCall(QStringLiteral("getConversationList"), std::move(args), [this](const Call& call) {
        auto page = resultOf<ChatConversationPage>(call);
        if (!page.ok()) {
            post([this] { deliver(m_conversationListeners, [](auto* l) { l->onSyncServerFailed(); }); });
            return;
        }
        // Done as soon as the page arrives, since the draft times in it decide between the kept
        // drafts and those of the service.
        giveLeftDrafts(page.data.conversationList);
        const auto list = localised(page.data.conversationList);
        post([this, list] {
            deliver(m_conversationListeners, [&](auto* l) {
                if (!list.isEmpty())
                    l->onConversationChanged(list);
                // The listener may have removed itself, or been removed, during
                // onConversationChanged, so it is looked up again before the second call.
                if (m_conversationListeners.contains(l))
                    l->onSyncServerFinish();
            });
        });
    });
}

void NetworkChatSdk::ping()
{
    // While a pong is outstanding no new ping goes out, since restarting the timer would push the
    // deadline back. With pings each 10 s and a pong timeout of 25 s, a ping at 10 s goes
    // unanswered, the ticks at 20 and 30 s are skipped, and the connection is dropped at 35 s.
    if (!m_socket || m_pongTimer.isActive())
        return;
    m_pongTimer.start(m_options.pongTimeoutMs);
    m_socket->ping();
}

void NetworkChatSdk::onFrame(const QString& message)
{
    const auto frame = ChatWire::read(message);
    if (!frame) {
        qInfo().noquote() << QStringLiteral("a chat frame that could not be read was dropped");
        return;
    }
    switch (frame->kind) {
    case ChatWireFrame::Kind::Answer: {
        const auto call = m_calls.value(frame->id);
        if (!call) {
            // Answered too late, or never asked.
            if (m_lateSends.contains(frame->id))
                lateAnswer(m_lateSends.take(frame->id), frame->code, frame->payload);
            return;
        }
        // Set before finish, because signInFinished, which runs inside it, reads the flag to tell
        // a refusal by the service from a lost connection.
        call->answered = true;
        finish(call, frame->code, frame->desc, frame->payload);
        return;
    }
    case ChatWireFrame::Kind::Event:
        // An event with unexpected content costs just that event; the connection and the calls in
        // progress go on.
        try {
            onEvent(frame->name, frame->payload);
        } catch (const std::exception&) {
            qInfo().noquote() << QStringLiteral("a chat event that could not be read was dropped: ") + frame->name;
        }
        return;
    // Requests travel from client to service, so one arriving here is ignored.
    case ChatWireFrame::Kind::Request:
        return;
    }
}

void NetworkChatSdk::onEvent(const QString& name, const ordered_json& data)
{
    // Events that come before the login is answered, or after the session has ended, are dropped.
    if (m_phase != Phase::Ready)
        return;
    if (name == ChatEvent::KickedOffline || name == ChatEvent::UserSigExpired) {
        // The session is over: coming back would throw the other device out in turn.
        const bool kicked = name == ChatEvent::KickedOffline;
        // The state changes first and the event is still posted afterwards, so a listener that
        // reacts to it finds the client signed out already.
        endSession(kicked ? ChatCode::KickedOffline : ChatCode::SignatureExpired, NotSignedInText);
    }
    post(eventDelivery(name, data));
}

// ---- device-only values --------------------------------------------------------

ChatMessage NetworkChatSdk::localised(ChatMessage message) const
{
    // Whatever the payload says, these values and the paths below belong to one device. They are
    // wiped first and then filled from this device's store alone.
    message.localCustomData.clear();
    message.localCustomInt.reset();
    if (message.imageElem)
        message.imageElem->path.clear();
    if (message.soundElem)
        message.soundElem->path.clear();
    if (message.videoElem) {
        message.videoElem->videoPath.clear();
        message.videoElem->snapshotPath.clear();
    }
    if (message.fileElem)
        message.fileElem->path.clear();
    // A message without a service id is looked up by its local id.
    const auto key = message.msgID.isEmpty() ? message.id : message.msgID;
    if (const auto data = m_localStore->data(m_userID, key))
        message.localCustomData = *data;
    if (const auto value = m_localStore->intValue(m_userID, key))
        message.localCustomInt = *value;
    return message;
}

// Chosen at compile time by the answer's type. Types not listed pass through unchanged, so a new
// answer type that holds messages or conversations has to be added here, or its device-only values
// will be missing.
template <class T> T NetworkChatSdk::localisedData(T value) const
{
    if constexpr (
        std::is_same_v<T,
            ChatMessage> || std::is_same_v<T, QList<ChatMessage>> || std::is_same_v<T, ChatConversation> || std::is_same_v<T, QList<ChatConversation>>)
        return localised(std::move(value));
    else if constexpr (std::is_same_v<T, ChatConversationPage>) {
        value.conversationList = localised(std::move(value.conversationList));
        return value;
    } else
        return value;
}

// ---- session -------------------------------------------------------------------

ChatSdk::Answer<> NetworkChatSdk::initSdk(qint64 appId, ChatSdkListener* listener)
{
    co_await nextTurn();
    if (appId <= 0)
        co_return ChatResult<>::failure(ChatCode::InvalidParameter, QStringLiteral("app id is invalid"));
    // A second call simply replaces the app id and the listener; a running session is not ended by
    // it.
    m_initialised = true;
    m_appId = appId;
    m_sdkListener = listener;
    co_return ChatResult<>::success();
}

ChatSdk::Answer<> NetworkChatSdk::login(QString userID, QString userSig)
{
    if (!m_initialised) {
        co_await nextTurn();
        co_return notInitialised<None>();
    }
    // A new sign-in replaces whatever session there was.
    endSession(ConnectionLost, LostText);
    // After an ended session m_userID still names the last account, so signing in again as the
    // same user keeps its unsent messages in memory. After logout it is empty and this branch runs
    // even for the same user.
    if (userID != m_userID) {
        // Another account's unsent messages are not shown to this one.
        forgetAllUnsent();
        m_forwardOf.clear();
        m_lateSends.clear();
    }
    m_userID = userID;
    m_userSig = userSig;
    // Needs the new m_userID, under which the store keeps the messages, and comes after the
    // clearing above, which would drop them again.
    takeBackUnsent();
    beginSignIn();
    // Held in a local pointer because signInFinished resets m_signIn before this coroutine
    // resumes.
    const auto call = m_signIn;
    CallAwaiter awaiter(call, &m_context);
    co_await awaiter;
    co_return resultOf<None>(*call);
}

ChatSdk::Answer<> NetworkChatSdk::logout()
{
    // A message sent just before is let reach the service while the session lasts.
    if (m_phase != Phase::SignedOut) {
        // sendMessage marks the begin and end of its work in m_sending. The phase is read afresh
        // after the wait, since the session may have ended meanwhile.
        auto ending = m_sending.settle(m_options.signOutWaitMs);
        co_await ending;
    }
    // Otherwise it does not wait on the network: the service ends the session when the connection closes.
    if (m_socket && m_phase == Phase::Ready)
        m_socket->sendTextMessage(ChatWire::request(m_nextId++, QStringLiteral("logout"), ordered_json::object()));
    // The logout frame above was sent without startCall, so nobody waits for its answer; should
    // one arrive, its id is in no table and onFrame drops it.
    endSession(ChatCode::NotSignedIn, NotSignedInText);
    // From here the next login counts as a change of account and takes the unsent messages back
    // from the store.
    m_userID.clear();
    forgetAllUnsent();
    m_lateSends.clear();
    co_await nextTurn();
    if (!m_initialised)
        co_return notInitialised<None>();
    co_return ChatResult<>::success();
}

ChatSdk::Answer<QString> NetworkChatSdk::getLoginUser()
{
    // From the client's own state, so that nobody waits on a service that is down.
    co_await nextTurn();
    if (!m_initialised)
        co_return notInitialised<QString>();
    // Signing in and waiting to reconnect still count as signed in here, so a short loss of
    // connection does not look like a sign-out.
    if (m_phase == Phase::SignedOut || m_userID.isEmpty())
        co_return ChatResult<QString>::failure(ChatCode::NotSignedIn, NotSignedInText);
    co_return ChatResult<QString>::success(m_userID);
}

// Plain operations like this one are not coroutines: they turn their reference parameters into
// JSON before returning, and request owns the copy. An operation that itself uses co_await has to
// take what it needs afterwards by value.
ChatSdk::Answer<QList<ChatUserInfo>> NetworkChatSdk::getUsersInfo(const QStringList& userIDs)
{
    return request<QList<ChatUserInfo>>(QStringLiteral("getUsersInfo"), arguments({ { "userIDs", texts(userIDs) } }));
}

ChatSdk::Answer<> NetworkChatSdk::setSelfInfo(const ChatSelfInfoChange& change)
{
    return request<None>(QStringLiteral("setSelfInfo"), change.toJson());
}

ChatSdk::Answer<QList<ChatUserStatus>> NetworkChatSdk::getUserStatus(const QStringList& userIDs)
{
    return request<QList<ChatUserStatus>>(
        QStringLiteral("getUserStatus"), arguments({ { "userIDs", texts(userIDs) } }));
}

ChatSdk::Answer<> NetworkChatSdk::subscribeUserStatus(const QStringList& userIDs)
{
    return request<None>(QStringLiteral("subscribeUserStatus"), arguments({ { "userIDs", texts(userIDs) } }));
}

ChatSdk::Answer<> NetworkChatSdk::unsubscribeUserStatus(const QStringList& userIDs)
{
    return request<None>(QStringLiteral("unsubscribeUserStatus"), arguments({ { "userIDs", texts(userIDs) } }));
}

// ---- conversations -------------------------------------------------------------

ChatSdk::Answer<ChatConversationPage> NetworkChatSdk::getConversationList(const QString& nextSeq, int count)
{
    // A larger count is cut to MaxPageCount, so a caller may get fewer entries than it asked for
    // and must go on with nextSeq.
    return request<ChatConversationPage>(QStringLiteral("getConversationList"),
        arguments({ { "nextSeq", text(nextSeq) }, { "count", std::min(count, ChatWire::MaxPageCount) } }));
}

ChatSdk::Answer<ChatConversation> NetworkChatSdk::getConversation(const QString& conversationID)
{
    return request<ChatConversation>(
        QStringLiteral("getConversation"), arguments({ { "conversationID", text(conversationID) } }));
}

ChatSdk::Answer<> NetworkChatSdk::pinConversation(const QString& conversationID, bool isPinned)
{
    return request<None>(QStringLiteral("pinConversation"),
        arguments({ { "conversationID", text(conversationID) }, { "isPinned", isPinned } }));
}

ChatSdk::Answer<> NetworkChatSdk::deleteConversation(const QString& conversationID)
{
    return request<None>(
        QStringLiteral("deleteConversation"), arguments({ { "conversationID", text(conversationID) } }));
}

ChatSdk::Answer<> NetworkChatSdk::setConversationDraft(QString conversationID, std::optional<QString> draftText)
{
    const QString id = conversationID;
    // The account is noted now, as another may be signed in by the time the answer comes.
    const QString account = m_userID;
    // Kept until the service has it: a quit or a service away meanwhile does
    // not let the older draft the service holds come back.
    ChatLocalStore::Draft left;
    left.text = draftText;
    // The time goes along to forgetDraft later, to tell this draft from one left in the same
    // conversation while the request was running.
    left.leftAtMs = QDateTime::currentMSecsSinceEpoch();
    if (m_initialised)
        m_localStore->keepDraft(account, id, left);
    auto giving = giveDraft(id, left);
    auto given = co_await std::move(giving);
    // On failure the draft stays in the store, and giveLeftDrafts offers it again after the next
    // sign-in.
    if (given.ok())
        m_localStore->forgetDraft(account, id, left.leftAtMs);
    co_return given;
}

// No text is sent as JSON null, which differs from an empty text sent as "".
ChatSdk::Answer<> NetworkChatSdk::giveDraft(QString conversationID, ChatLocalStore::Draft draft)
{
    return request<None>(QStringLiteral("setConversationDraft"),
        arguments({ { "conversationID", text(conversationID) },
            { "draftText", draft.text ? text(*draft.text) : ordered_json() } }));
}

std::optional<ChatSdkClient::LeftDraft> NetworkChatSdk::leftDraft(const QString& conversationID) const
{
    if (m_userID.isEmpty())
        return std::nullopt;
    const std::optional<ChatLocalStore::Draft> kept = m_localStore->draft(m_userID, conversationID);
    if (!kept)
        return std::nullopt;
    // The store counts in milliseconds and the result in whole seconds, rounded down: 1999 ms
    // becomes 1.
    return LeftDraft { kept->text, kept->leftAtMs / 1000 };
}

void NetworkChatSdk::giveLeftDrafts(const QList<ChatConversation>& held)
{
    const QString account = m_userID;
    const QHash<QString, ChatLocalStore::Draft> kept = m_localStore->drafts(account);
    // Only conversations on the given page are looked at; drafts kept for others stay in the store
    // untouched.
    for (const ChatConversation& conversation : held) {
        const auto left = kept.constFind(conversation.conversationID);
        if (left == kept.constEnd())
            continue;
        // The service has a newer one (left on another device): that one wins.
        if (conversation.draftTimestamp && left->leftAtMs / 1000 < *conversation.draftTimestamp) {
            // The comparison is in whole seconds: a draft left at 12900 ms counts as 12. A service
            // draft of 13 wins and the kept one is dropped here, while one of 12 is not newer and
            // the kept draft is sent.
            m_localStore->forgetDraft(account, left.key(), left->leftAtMs);
            continue;
        }
        // Copied for the callback, which runs after this loop and its table of drafts are gone.
        const QString id = left.key();
        const ChatLocalStore::Draft draft = *left;
        startCall(QStringLiteral("setConversationDraft"),
            arguments({ { "conversationID", text(id) }, { "draftText", draft.text ? text(*draft.text) : ordered_json() } }),
            [this, account, id, draft](const Call& call) {
                if (call.code == 0)
                    m_localStore->forgetDraft(account, id, draft.leftAtMs);
            });
    }
}

ChatSdk::Answer<> NetworkChatSdk::markConversationRead(QString conversationID)
{
    const QString id = conversationID;
    auto marking = request<None>(QStringLiteral("markConversationRead"), arguments({ { "conversationID", text(id) } }));
    auto marked = co_await std::move(marking);
    // The local follow-up waits for the service's consent, so a failed request leaves the client's
    // own view as it was.
    if (marked.ok())
        conversationRead(id);
    co_return marked;
}

ChatSdk::Answer<int> NetworkChatSdk::getTotalUnreadMessageCount()
{
    return request<int>(QStringLiteral("getTotalUnreadMessageCount"), ordered_json::object());
}

ChatSdk::Answer<> NetworkChatSdk::clearC2CHistoryMessage(const QString& userID)
{
    return request<None>(QStringLiteral("clearC2CHistoryMessage"), arguments({ { "userID", text(userID) } }));
}

ChatSdk::Answer<> NetworkChatSdk::clearGroupHistoryMessage(const QString& groupID)
{
    return request<None>(QStringLiteral("clearGroupHistoryMessage"), arguments({ { "groupID", text(groupID) } }));
}

// ---- messages ------------------------------------------------------------------

ChatSdk::Answer<ChatCreatedMessage> NetworkChatSdk::createLocal(ChatMessage message)
{
    co_await nextTurn();
    if (!m_initialised)
        co_return notInitialised<ChatCreatedMessage>();
    // Unique across runs and devices: the service recognises a resend by it.
    message.id = QStringLiteral("local-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    message.status = MessageStatus::Sending;
    message.isSelf = true;
    message.timestamp = QDateTime::currentSecsSinceEpoch();
    // A message may be created while signed out; it then has no sender.
    message.sender = m_phase == Phase::SignedOut ? QString() : m_userID;
    // From here the message is known by its local id alone; sendOnce and resendMessage look it up
    // in this table.
    m_created.insert(message.id, message);
    ChatCreatedMessage created;
    created.id = message.id;
    created.messageInfo = message;
    co_return ChatResult<ChatCreatedMessage>::success(created);
}

ChatSdk::Answer<ChatCreatedMessage> NetworkChatSdk::createFromFound(
    QString, ordered_json, QStringList msgIDs, std::function<ChatResult<ChatMessage>(QList<ChatMessage>)> make)
{
    const auto found = co_await findMessages(msgIDs);
    if (!found.ok())
        co_return ChatResult<ChatCreatedMessage>::failureOf(found);
    const auto made = make(found.data);
    if (!made.ok())
        co_return ChatResult<ChatCreatedMessage>::failureOf(made);
    // The copy gets a new local id, time and sender, so a forward is a message of its own,
    // although its content came from the service.
    auto created = co_await createLocal(made.data);
    // A forwarded file is not uploaded again: the message names the original, whose
    // stored file the service copies once it has checked the sender may see it.
    if (created.ok() && isFileMessage(created.data.messageInfo))
        m_forwardOf.insert(created.data.id, msgIDs.first());
    co_return created;
}

ChatSdk::Answer<ChatCreatedMessage> NetworkChatSdk::createMessage(
    QString, ordered_json, std::function<ChatResult<ChatMessage>()> make)
{
    // Made at once, so that a file is checked before anything goes out.
    const auto made = make();
    // The wait for the next turn keeps a failure from reaching the caller sooner than a success
    // would, which waits in createLocal.
    if (!made.ok()) {
        co_await nextTurn();
        co_return ChatResult<ChatCreatedMessage>::failureOf(made);
    }
    co_return co_await createLocal(made.data);
}

ChatResult<QFileInfo> NetworkChatSdk::fileToSend(const QString& path) const { return sendableFile(path); }

// Three steps: ask the service for a ticket, put the file at the address it names, and return the
// ticket id. The file counts as part of the message once sendOnce puts that id into the send
// request.
QCoro::Task<ChatResult<QString>> NetworkChatSdk::upload(QString id, ChatMessage created)
{
    const QString path = localPathOf(created);
    // Checked again, since the file may have been moved or grown since the message was created,
    // above all on a resend.
    const auto file = sendableFile(path);
    if (!file.ok())
        co_return ChatResult<QString>::failureOf(file);
    const auto ticket
        = co_await request<ordered_json>(QStringLiteral("requestUpload"), uploadArguments(created, file.data));
    if (!ticket.ok())
        co_return ChatResult<QString>::failureOf(ticket);
    const QString ticketId = ticketField(ticket.data, "ticket");
    const QUrl url(ticketField(ticket.data, "uploadUrl"));
    // Only over TLS, or plain to this machine.
    if (ticketId.isEmpty() || !isUploadUrl(url))
        co_return ChatResult<QString>::failure(ChatCode::Failed, QStringLiteral("the upload ticket is not usable"));

    // Limited by silence on the wire, not by its length: a big file on a slow link goes.
    auto putting = ChatFileUpload::put(&m_context, url, path, m_options.caCertificates, m_options.transferSilenceMs,
        // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
        [this, id](qint64 sent, qint64 total) {
            // Guards the division below when the total is zero or not known.
            if (total <= 0)
                return;
            // Multiplied before dividing and rounded down: 3 of 8 bytes give 37, and 100 appears
            // only when all bytes have gone.
            const int progress = int(sent * 100 / total);
            // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
            post([this, id, progress] {
                deliver(m_messageListeners, [&](auto* l) { l->onSendMessageProgress(id, progress); });
            });
        });
    const ChatFileUpload::Outcome outcome = co_await std::move(putting);
    if (outcome.silent)
        qInfo().noquote() << QStringLiteral("a chat upload moved no byte for %1 ms and was given up")
                                 .arg(m_options.transferSilenceMs);
    if (!outcome.ok())
        co_return ChatResult<QString>::failure(ConnectionLost, QStringLiteral("the file could not be uploaded"));
    co_return ChatResult<QString>::success(ticketId);
}

ChatSdk::Answer<ChatMessage> NetworkChatSdk::sendMessage(ChatSendOptions options)
{
    const QString id = options.id;
    // Paired with the end below around the whole of sendOnce, so its many return paths need no
    // care of their own and logout can wait for sends in progress.
    m_sending.begin(id);
    auto sending = sendOnce(options);
    auto result = co_await std::move(sending);
    m_sending.end(id);
    co_return result;
}

ChatSdk::Answer<ChatMessage> NetworkChatSdk::sendOnce(ChatSendOptions options)
{
    const auto created = m_created.constFind(options.id);
    if (created == m_created.constEnd()) {
        co_await nextTurn();
        co_return ChatResult<ChatMessage>::failure(
            ChatCode::InvalidParameter, QStringLiteral("no such created message"));
    }
    // Remembered under the local id for what may follow: resendMessage sends with the same
    // options, and sent() and lateAnswer read them.
    m_sendOptions.insert(options.id, options);
    const QString id = options.id;
    // A copy, because the table may change while this coroutine is suspended and the iterator
    // would no longer be valid.
    const ChatMessage message = *created;
    const quint64 session = m_sessionsEnded;
    // Until the service has it: neither a sign-out nor the end of the run loses it.
    ChatMessage kept = message;
    // Stored as failed from the start: if the program ends during the send, the message returns at
    // the next sign-in as one that can be resent.
    kept.status = MessageStatus::Failed;
    m_localStore->keepUnsent(m_userID, ChatLocalStore::Unsent { kept, options, m_forwardOf.value(id) });
    auto args = wireSendArguments(options, message);
    if (isFileMessage(message) && m_forwardOf.contains(id)) {
        // A forwarded file takes this way before an upload is considered; it has no local file to
        // read.
        args["message"]["forwardOf"] = m_forwardOf.value(id).toStdString();
    } else if (isFileMessage(message)) {
        const auto uploaded = co_await upload(id, message);
        if (!uploaded.ok()) {
            sendFailed(id);
            co_return ChatResult<ChatMessage>::failureOf(uploaded);
        }
        // The send belongs to the session it began in: once that has ended it
        // stays failed for its own account, never going out in the next one.
        if (session != m_sessionsEnded) {
            sendFailed(id);
            co_return ChatResult<ChatMessage>::failure(ChatCode::NotSignedIn, NotSignedInText);
        }
        args["message"]["ticket"] = uploaded.data.toStdString();
    }
    // Uses startCall instead of request, because the failure branch below needs the call's id and
    // whether it was sent.
    const auto call = startCall(QStringLiteral("sendMessage"), std::move(args));
    CallAwaiter awaiter(call, &m_context);
    co_await awaiter;
    auto result = resultOf<ChatMessage>(*call);
    if (result.ok()) {
        result.data = sent(id, localisedData(std::move(result.data)));
    } else {
        // The service may still take it: its answer, when it comes, is the message.
        if (call->code == ChatCode::TimedOut && call->sent)
            m_lateSends.insert(call->id, id);
        // A call that timed out while still queued was never seen by the service, so just those
        // really sent are noted for a late answer. Either way the message counts as failed for now
        // and can be resent.
        sendFailed(id);
    }
    co_return result;
}

// Common to an answer in time and a late one: it closes the books on the unsent message and
// returns the service's version, completed with this device's data.
ChatMessage NetworkChatSdk::sent(const QString& id, ChatMessage message)
{
    // Read before sendSucceeded, which may drop the remembered options.
    const QString localData = m_sendOptions.value(id).localCustomData;
    sendSucceeded(id);
    m_forwardOf.remove(id);
    if (!localData.isEmpty()) {
        // Stored under the service's id, because localised looks messages up by msgID once they
        // have one.
        m_localStore->setData(m_userID, message.msgID, localData);
        message.localCustomData = localData;
    }
    // Callers know the message by its local id, so it is filled in when the answer leaves it out.
    if (message.id.isEmpty())
        message.id = id;
    return message;
}

void NetworkChatSdk::takeBackUnsent()
{
    for (ChatLocalStore::Unsent& unsent : m_localStore->unsent(m_userID)) {
        const QString id = unsent.options.id;
        // What is already in memory wins; this happens when the same account signs in again
        // without a logout.
        if (m_created.contains(id))
            continue;
        unsent.message.id = id;
        unsent.message.status = MessageStatus::Failed;
        m_created.insert(id, unsent.message);
        // resendMessage needs both the message and its options, so the two tables are filled
        // together.
        m_sendOptions.insert(id, unsent.options);
        if (!unsent.forwardOf.isEmpty())
            m_forwardOf.insert(id, unsent.forwardOf);
    }
}

// Both traces go together: left in the store, the message would come back as failed at the next
// sign-in.
void NetworkChatSdk::unsentGone(const QString& id)
{
    m_forwardOf.remove(id);
    m_localStore->forgetUnsent(m_userID, id);
}

// Turns a message shown as failed into a sent one when the answer comes after the timeout. A
// refusal or an unreadable answer leaves it failed.
void NetworkChatSdk::lateAnswer(const QString& id, int code, const ordered_json& data)
{
    // Sent again meanwhile, or deleted: nothing waits for this answer.
    if (code != 0 || !m_created.contains(id) || !m_sendOptions.contains(id))
        return;
    ChatMessage message;
    try {
        message = ChatWire::decode<ChatMessage>(data);
    } catch (const std::exception&) {
        return;
    }
    // Worked out before sent(), after which the options may be gone.
    const QString conversationID = conversationOf(m_sendOptions.value(id));
    message = sent(id, localised(std::move(message)));
    // Announced as modified and not as new, since listeners already hold this message in its
    // failed state.
    post([this, message] { deliver(m_messageListeners, [&](auto* l) { l->onRecvMessageModified(message); }); });
    announceConversation(conversationID);
}

ChatSdk::Answer<ChatMessage> NetworkChatSdk::resendMessage(QString msgID)
{
    // The same local id again: a service that already made the message answers with it.
    if (!m_created.contains(msgID) || !m_sendOptions.contains(msgID)) {
        co_await nextTurn();
        co_return ChatResult<ChatMessage>::failure(
            ChatCode::NoSuchMessage, QStringLiteral("no failed message to resend"));
    }
    // Goes through the whole of sendOnce again, so a file that is not a forward is checked and
    // uploaded anew under a fresh ticket.
    co_return co_await sendMessage(m_sendOptions.value(msgID));
}

ChatSdk::Answer<QList<ChatMessage>> NetworkChatSdk::getHistoryMessageList(ChatHistoryQuery query)
{
    auto capped = query;
    // The capped query is also what withUnsent gets, so the unsent messages are fitted to the page
    // that was really asked for.
    capped.count = std::min(capped.count, ChatWire::MaxPageCount);
    const QString operation = QStringLiteral("getHistoryMessageList");
    auto reading = request<QList<ChatMessage>>(operation, capped.toJson());
    auto page = co_await std::move(reading);
    if (page.ok())
        page.data = withUnsent(capped, std::move(page.data));
    co_return page;
}

ChatSdk::Answer<QList<ChatMessage>> NetworkChatSdk::findMessages(const QStringList& msgIDs)
{
    return request<QList<ChatMessage>>(QStringLiteral("findMessages"), arguments({ { "msgIDs", texts(msgIDs) } }));
}

ChatSdk::Answer<QList<ChatMessage>> NetworkChatSdk::downloadMergerMessage(const QString& msgID)
{
    return request<QList<ChatMessage>>(
        QStringLiteral("downloadMergerMessage"), arguments({ { "msgID", text(msgID) } }));
}

ChatSdk::Answer<> NetworkChatSdk::revokeMessage(const QString& msgID)
{
    return request<None>(QStringLiteral("revokeMessage"), arguments({ { "msgID", text(msgID) } }));
}

ChatSdk::Answer<> NetworkChatSdk::deleteMessages(QStringList msgIDs)
{
    // What never reached the service goes from this device alone.
    const QStringList known = forgetUnsent(msgIDs);
    // With three ids of which one was never sent, two go to the service. With nothing left the
    // call succeeds without a connection.
    if (known.isEmpty()) {
        co_await nextTurn();
        co_return m_initialised ? ChatResult<>::success() : notInitialised<None>();
    }
    ordered_json args = ordered_json::object();
    args["msgIDs"] = texts(known);
    const QString operation = QStringLiteral("deleteMessages");
    auto deleting = request<None>(operation, std::move(args));
    co_return co_await std::move(deleting);
}

ChatSdk::Answer<> NetworkChatSdk::sendMessageReadReceipts(const QStringList& msgIDs)
{
    return request<None>(QStringLiteral("sendMessageReadReceipts"), arguments({ { "msgIDs", texts(msgIDs) } }));
}

ChatSdk::Answer<QList<ChatMessageReceipt>> NetworkChatSdk::getMessageReadReceipts(const QStringList& msgIDs)
{
    return request<QList<ChatMessageReceipt>>(
        QStringLiteral("getMessageReadReceipts"), arguments({ { "msgIDs", texts(msgIDs) } }));
}

ChatSdk::Answer<> NetworkChatSdk::addMessageReaction(const QString& msgID, const QString& reactionID)
{
    return request<None>(QStringLiteral("addMessageReaction"),
        arguments({ { "msgID", text(msgID) }, { "reactionID", text(reactionID) } }));
}

ChatSdk::Answer<> NetworkChatSdk::removeMessageReaction(const QString& msgID, const QString& reactionID)
{
    return request<None>(QStringLiteral("removeMessageReaction"),
        arguments({ { "msgID", text(msgID) }, { "reactionID", text(reactionID) } }));
}

ChatSdk::Answer<QList<ChatMessageReactions>> NetworkChatSdk::getMessageReactions(const QStringList& msgIDs)
{
    return request<QList<ChatMessageReactions>>(
        QStringLiteral("getMessageReactions"), arguments({ { "msgIDs", texts(msgIDs) } }));
}

ChatSdk::Answer<> NetworkChatSdk::setLocalValue(QString msgID, std::function<void()> store)
{
    // The store is written after this wait and both checks, so a refused call leaves no trace. The
    // callback therefore runs after the caller has returned and must own its values.
    co_await nextTurn();
    if (!m_initialised)
        co_return notInitialised<None>();
    if (msgID.isEmpty())
        co_return ChatResult<>::failure(ChatCode::InvalidParameter, QStringLiteral("message id is empty"));
    store();
    co_return ChatResult<>::success();
}

ChatSdk::Answer<> NetworkChatSdk::setLocalCustomData(const QString& msgID, const QString& data)
{
    // The id and the data are captured by value, while m_userID is read when the lambda runs, so
    // the value is filed under the account signed in at that moment.
    return setLocalValue(msgID, [this, msgID, data] { m_localStore->setData(m_userID, msgID, data); });
}

ChatSdk::Answer<> NetworkChatSdk::setLocalCustomInt(const QString& msgID, int value)
{
    return setLocalValue(msgID, [this, msgID, value] { m_localStore->setInt(m_userID, msgID, value); });
}

// ---- groups and friends --------------------------------------------------------

ChatSdk::Answer<QList<ChatGroupInfo>> NetworkChatSdk::getJoinedGroupList()
{
    // The operation name and the answer type belong together, and the compiler cannot check the
    // pair: a wrong type shows up at run time as an answer that could not be read.
    return request<QList<ChatGroupInfo>>(QStringLiteral("getJoinedGroupList"), ordered_json::object());
}

ChatSdk::Answer<QList<ChatGroupInfo>> NetworkChatSdk::getGroupsInfo(const QStringList& groupIDs)
{
    return request<QList<ChatGroupInfo>>(
        QStringLiteral("getGroupsInfo"), arguments({ { "groupIDs", texts(groupIDs) } }));
}

ChatSdk::Answer<QList<ChatGroupMember>> NetworkChatSdk::getGroupMemberList(const QString& groupID)
{
    return request<QList<ChatGroupMember>>(
        QStringLiteral("getGroupMemberList"), arguments({ { "groupID", text(groupID) } }));
}

ChatSdk::Answer<QList<ChatGroupMember>> NetworkChatSdk::getGroupMembersInfo(
    const QString& groupID, const QStringList& userIDs)
{
    return request<QList<ChatGroupMember>>(QStringLiteral("getGroupMembersInfo"),
        arguments({ { "groupID", text(groupID) }, { "userIDs", texts(userIDs) } }));
}

ChatSdk::Answer<> NetworkChatSdk::joinGroup(const QString& groupID, const QString& message)
{
    return request<None>(
        QStringLiteral("joinGroup"), arguments({ { "groupID", text(groupID) }, { "message", text(message) } }));
}

ChatSdk::Answer<QList<ChatGroupApplication>> NetworkChatSdk::getGroupApplicationList()
{
    return request<QList<ChatGroupApplication>>(QStringLiteral("getGroupApplicationList"), ordered_json::object());
}

ChatSdk::Answer<> NetworkChatSdk::acceptGroupApplication(
    const QString& groupID, const QString& fromUser, const QString& reason)
{
    // An application is named by group and applicant together. An empty reason is still sent, as
    // an empty text.
    return request<None>(QStringLiteral("acceptGroupApplication"),
        arguments({ { "groupID", text(groupID) }, { "fromUser", text(fromUser) }, { "reason", text(reason) } }));
}

ChatSdk::Answer<> NetworkChatSdk::refuseGroupApplication(
    const QString& groupID, const QString& fromUser, const QString& reason)
{
    return request<None>(QStringLiteral("refuseGroupApplication"),
        arguments({ { "groupID", text(groupID) }, { "fromUser", text(fromUser) }, { "reason", text(reason) } }));
}

ChatSdk::Answer<QList<ChatFriendInfo>> NetworkChatSdk::getFriendList()
{
    return request<QList<ChatFriendInfo>>(QStringLiteral("getFriendList"), ordered_json::object());
}

ChatSdk::Answer<ChatFriendApplicationList> NetworkChatSdk::getFriendApplicationList()
{
    return request<ChatFriendApplicationList>(QStringLiteral("getFriendApplicationList"), ordered_json::object());
}

ChatSdk::Answer<> NetworkChatSdk::addFriend(const QString& userID, const QString& wording)
{
    return request<None>(
        QStringLiteral("addFriend"), arguments({ { "userID", text(userID) }, { "wording", text(wording) } }));
}

ChatSdk::Answer<> NetworkChatSdk::acceptFriendApplication(const QString& userID)
{
    // Nothing is changed on the client side here; the caller learns just whether the service
    // agreed.
    return request<None>(QStringLiteral("acceptFriendApplication"), arguments({ { "userID", text(userID) } }));
}

ChatSdk::Answer<> NetworkChatSdk::refuseFriendApplication(const QString& userID)
{
    return request<None>(QStringLiteral("refuseFriendApplication"), arguments({ { "userID", text(userID) } }));
}

ChatSdk::Answer<> NetworkChatSdk::setFriendApplicationRead()
{
    return request<None>(QStringLiteral("setFriendApplicationRead"), ordered_json::object());
}

ChatSdk::Answer<> NetworkChatSdk::deleteFromFriendList(const QStringList& userIDs)
{
    // The whole list goes in one request and gets one result, so a failure does not tell which
    // user caused it.
    return request<None>(QStringLiteral("deleteFromFriendList"), arguments({ { "userIDs", texts(userIDs) } }));
}

} // namespace kolvane::chat
