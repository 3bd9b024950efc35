#include "platform/chat/net/NetworkChatSdk.h"

#include "platform/chat/ChatTypes.h"

#include <QCoroNetworkReply>
#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QImageReader>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QSslConfiguration>
#include <QUuid>
#include <QWebSocket>

#include <algorithm>

namespace kolvane::chat {

namespace {
// Resumes the awaiting coroutine on a later turn of the event loop, so an answer
// never arrives before the call that asked for it has returned.
struct NextTurn {
    QObject* context;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) const
    {
        QTimer::singleShot(0, context, [handle] { handle.resume(); });
    }
    void await_resume() const noexcept { }
};

ordered_json text(const QString& value) { return value.toStdString(); }
ordered_json texts(const QStringList& values) { return ChatJson::toValue(values); }

ordered_json arguments(std::initializer_list<std::pair<const char*, ordered_json>> pairs)
{
    ordered_json args = ordered_json::object();
    for (const auto& [key, value] : pairs)
        args[key] = value;
    return args;
}

template <class Listener, class Call> void deliver(const QList<Listener*>& listeners, Call call)
{
    const QList<Listener*> snapshot = listeners;
    for (Listener* listener : snapshot) {
        if (listeners.contains(listener))
            call(listener);
    }
}

template <class T> T field(const ordered_json& data, const char* key)
{
    const auto it = data.find(key);
    if (it == data.end())
        ChatJson::fail(key, "present");
    return ChatJson::fromValue<T>(*it, key);
}

// The message as it goes to the service: no device-only values, no local paths.
ordered_json wireMessage(ChatMessage message)
{
    message.localCustomData.clear();
    message.localCustomInt.reset();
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

ordered_json wireSendArguments(const ChatSendOptions& options, const ChatMessage& created)
{
    auto args = options.toJson();
    args.erase("localCustomData");
    args["message"] = wireMessage(created);
    return args;
}

bool isFileMessage(const ChatMessage& m) { return m.elemType >= ElemType::Image && m.elemType <= ElemType::File; }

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

QString fileUrl(const QString& path) { return QUrl::fromLocalFile(path).toString(); }

// A local file to send: it must exist and be small enough, checked before anything goes out.
ChatResult<QFileInfo> sendableFile(const QString& path)
{
    const QFileInfo file(path);
    if (path.isEmpty() || !file.isFile())
        return ChatResult<QFileInfo>::failure(ChatCode::InvalidParameter, QStringLiteral("file not found"));
    if (file.size() > NetworkChatSdk::MaxFileBytes)
        return ChatResult<QFileInfo>::failure(
            ChatCode::InvalidParameter, QStringLiteral("file is larger than 100 MiB"));
    return ChatResult<QFileInfo>::success(file);
}

ordered_json uploadArguments(const ChatMessage& created, const QFileInfo& file)
{
    ordered_json args = ordered_json::object();
    args["name"] = file.fileName().toStdString();
    args["size"] = file.size();
    args["kind"] = kindOf(created).toStdString();
    return args;
}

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
    const QHostAddress host(url.host());
    return scheme == QStringLiteral("http") && (url.host() == QStringLiteral("localhost") || host.isLoopback());
}

const QString NotSignedInText = QStringLiteral("not signed in to the chat service");
const QString LostText = QStringLiteral("the connection to the chat service was lost");
const QString UnreachableText = QStringLiteral("the chat service could not be reached");
const QString TimedOutText = QStringLiteral("the chat service did not answer in time");
} // namespace

struct NetworkChatSdk::CallAwaiter {
    CallAwaiter(std::shared_ptr<Call> c, QObject* context)
        : call(std::move(c))
        , context(context)
    {
    }
    std::shared_ptr<Call> call;
    QObject* context;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        if (call->done)
            QTimer::singleShot(0, context, [handle] { handle.resume(); });
        else
            call->waiter = handle;
    }
    void await_resume() const noexcept { }
};

NetworkChatSdk::NetworkChatSdk(QUrl url, NetworkChatOptions options)
    : m_url(std::move(url))
    , m_options(std::move(options))
    , m_localStore(std::make_unique<ChatLocalStore>(m_options.localStorePath))
{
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
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

// ---- calls ---------------------------------------------------------------------

template <class T> ChatResult<T> NetworkChatSdk::resultOf(const Call& call)
{
    if (call.code != 0)
        return ChatResult<T>::failure(call.code, call.desc);
    try {
        return ChatResult<T>::success(ChatWire::decode<T>(call.data));
    } catch (const std::exception&) {
        return ChatResult<T>::failure(ChatCode::Failed, QStringLiteral("the chat service's answer could not be read"));
    }
}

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

std::shared_ptr<NetworkChatSdk::Call> NetworkChatSdk::startCall(
    const QString& op, ordered_json args, std::function<void(const Call&)> onDone)
{
    auto call = std::make_shared<Call>();
    call->id = m_nextId++;
    call->op = op;
    call->args = std::move(args);
    call->onDone = std::move(onDone);
    if (!m_initialised) {
        finish(call, ChatCode::NotInitialised, QStringLiteral("chat client not initialised"));
        return call;
    }
    if (m_phase == Phase::SignedOut && op != QLatin1String("login")) {
        finish(call, ChatCode::NotSignedIn, NotSignedInText);
        return call;
    }
    m_calls.insert(call->id, call);
    const std::weak_ptr<Call> weak = call;
    QTimer::singleShot(m_options.requestTimeoutMs, &m_context, [this, weak] {
        if (const auto late = weak.lock())
            finish(late, ChatCode::TimedOut, TimedOutText);
    });
    if (m_phase == Phase::Ready)
        send(*call);
    return call;
}

void NetworkChatSdk::send(Call& call)
{
    if (!m_socket || call.sent)
        return;
    call.sent = true;
    m_socket->sendTextMessage(ChatWire::request(call.id, call.op, call.args));
}

void NetworkChatSdk::finish(std::shared_ptr<Call> call, int code, const QString& desc, const ordered_json& data)
{
    if (call->done)
        return;
    call->done = true;
    call->code = code;
    call->desc = desc;
    call->data = data;
    m_calls.remove(call->id);
    if (call->onDone)
        call->onDone(*call);
    if (const auto waiter = call->waiter) {
        call->waiter = {};
        QTimer::singleShot(0, &m_context, [waiter] { waiter.resume(); });
    }
}

void NetworkChatSdk::failAll(int code, const QString& desc, bool onlySent)
{
    const auto calls = m_calls.values();
    for (const auto& call : calls) {
        if (!onlySent || call->sent)
            finish(call, code, desc);
    }
}

void NetworkChatSdk::post(std::function<void()> event) { QTimer::singleShot(0, &m_context, std::move(event)); }

// ---- connection ----------------------------------------------------------------

void NetworkChatSdk::beginSignIn()
{
    closeSocket();
    m_reconnectTimer.stop();
    m_phase = Phase::SigningIn;
    post([this] {
        if (m_sdkListener)
            m_sdkListener->onConnecting();
    });

    auto* socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, &m_context);
    m_socket = socket;
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    if (!m_options.caCertificates.isEmpty())
        tls.addCaCertificates(m_options.caCertificates);
    socket->setSslConfiguration(tls);
    socket->setMaxAllowedIncomingMessageSize(ChatWire::MaxFrameBytes);
    socket->setMaxAllowedIncomingFrameSize(ChatWire::MaxFrameBytes);

    ordered_json args = ordered_json::object();
    args["appId"] = m_appId;
    args["userID"] = text(m_userID);
    args["userSig"] = text(m_userSig);
    m_signIn = startCall(QStringLiteral("login"), std::move(args), [this](const Call& call) { signInFinished(call); });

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
    m_connectTimer.start(m_options.connectTimeoutMs);
    socket->open(m_url);
}

void NetworkChatSdk::signInFinished(const Call& call)
{
    m_signIn.reset();
    if (call.code == 0) {
        m_phase = Phase::Ready;
        m_attempt = 0;
        m_pingTimer.start(m_options.pingIntervalMs);
        const auto waiting = m_calls.values();
        for (const auto& waitingCall : waiting)
            send(*waitingCall);
        post([this] {
            if (m_sdkListener)
                m_sdkListener->onConnectSuccess();
        });
        afterSignIn();
        return;
    }
    if (!call.answered && (call.code == ConnectionLost || call.code == ChatCode::TimedOut)) {
        // The service never said no: try again with the signature held in memory.
        closeSocket();
        m_phase = Phase::Waiting;
        const int code = call.code;
        const QString desc = call.desc;
        post([this, code, desc] {
            if (m_sdkListener)
                m_sdkListener->onConnectFailed(code, desc);
        });
        scheduleReconnect();
        return;
    }
    endSession(ChatCode::NotSignedIn, NotSignedInText);
}

void NetworkChatSdk::connectionDropped(const QString& reason)
{
    if (!m_socket)
        return;
    qInfo().noquote() << QStringLiteral("chat connection dropped: ") + reason;
    closeSocket(false);
    failAll(ConnectionLost, LostText, true);
    if (m_signIn) {
        finish(m_signIn, ConnectionLost, UnreachableText);
        return;
    }
    if (m_phase == Phase::Ready) {
        m_phase = Phase::Waiting;
        post([this] {
            if (m_sdkListener)
                m_sdkListener->onConnecting();
        });
        scheduleReconnect();
    }
}

void NetworkChatSdk::scheduleReconnect()
{
    const auto& delays = m_options.reconnectDelaysMs;
    const int base = delays.isEmpty() ? 30000 : delays.value(std::min<int>(m_attempt, delays.size() - 1));
    ++m_attempt;
    const double spread = 1.0 + m_options.reconnectJitter * (2.0 * QRandomGenerator::global()->generateDouble() - 1.0);
    m_reconnectTimer.start(std::max(0, int(base * spread)));
}

void NetworkChatSdk::closeSocket(bool graceful)
{
    m_connectTimer.stop();
    m_pingTimer.stop();
    m_pongTimer.stop();
    if (!m_socket)
        return;
    QWebSocket* socket = m_socket;
    m_socket = nullptr;
    QObject::disconnect(socket, nullptr, &m_context, nullptr);
    if (graceful)
        socket->close();
    else
        socket->abort();
    socket->deleteLater();
}

void NetworkChatSdk::endSession(int code, const QString& desc)
{
    m_reconnectTimer.stop();
    m_phase = Phase::SignedOut;
    m_userSig.clear();
    m_attempt = 0;
    closeSocket();
    if (m_signIn)
        finish(m_signIn, code, desc);
    failAll(code, desc, false);
}

void NetworkChatSdk::afterSignIn()
{
    startCall(QStringLiteral("getTotalUnreadMessageCount"), ordered_json::object(), [this](const Call& call) {
        if (call.code != 0 || !call.data.is_number_integer())
            return;
        const int count = call.data.get<int>();
        post([this, count] {
            deliver(m_conversationListeners, [&](auto* l) { l->onTotalUnreadMessageCountChanged(count); });
        });
    });
    post([this] { deliver(m_conversationListeners, [](auto* l) { l->onSyncServerStart(); }); });
    ordered_json args = ordered_json::object();
    args["nextSeq"] = "";
    args["count"] = ChatWire::MaxPageCount;
    startCall(QStringLiteral("getConversationList"), std::move(args), [this](const Call& call) {
        auto page = resultOf<ChatConversationPage>(call);
        if (!page.ok()) {
            post([this] { deliver(m_conversationListeners, [](auto* l) { l->onSyncServerFailed(); }); });
            return;
        }
        const auto list = localised(page.data.conversationList);
        post([this, list] {
            deliver(m_conversationListeners, [&](auto* l) {
                if (!list.isEmpty())
                    l->onConversationChanged(list);
                if (m_conversationListeners.contains(l))
                    l->onSyncServerFinish();
            });
        });
    });
}

void NetworkChatSdk::ping()
{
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
        if (!call)
            return; // answered too late, or never asked
        call->answered = true;
        finish(call, frame->code, frame->desc, frame->payload);
        return;
    }
    case ChatWireFrame::Kind::Event:
        try {
            onEvent(frame->name, frame->payload);
        } catch (const std::exception&) {
            qInfo().noquote() << QStringLiteral("a chat event that could not be read was dropped: ") + frame->name;
        }
        return;
    case ChatWireFrame::Kind::Request:
        return;
    }
}

void NetworkChatSdk::onEvent(const QString& name, const ordered_json& data)
{
    if (m_phase != Phase::Ready)
        return;
    if (name == ChatEvent::KickedOffline || name == ChatEvent::UserSigExpired) {
        // The session is over: coming back would throw the other device out in turn.
        const bool kicked = name == ChatEvent::KickedOffline;
        endSession(kicked ? ChatCode::KickedOffline : ChatCode::SignatureExpired, NotSignedInText);
        post([this, kicked] {
            if (!m_sdkListener)
                return;
            if (kicked)
                m_sdkListener->onKickedOffline();
            else
                m_sdkListener->onUserSigExpired();
        });
    } else if (name == ChatEvent::SelfInfoUpdated) {
        const auto info = ChatUserInfo::fromJson(data);
        post([this, info] {
            if (m_sdkListener)
                m_sdkListener->onSelfInfoUpdated(info);
        });
    } else if (name == ChatEvent::UserStatusChanged) {
        const auto statuses = field<QList<ChatUserStatus>>(data, "statuses");
        post([this, statuses] {
            if (m_sdkListener)
                m_sdkListener->onUserStatusChanged(statuses);
        });
    } else if (name == ChatEvent::NewMessage) {
        const auto message = localised(ChatMessage::fromJson(data));
        post([this, message] { deliver(m_messageListeners, [&](auto* l) { l->onRecvNewMessage(message); }); });
    } else if (name == ChatEvent::MessageRevoked) {
        const auto msgID = field<QString>(data, "msgID");
        post([this, msgID] { deliver(m_messageListeners, [&](auto* l) { l->onRecvMessageRevoked(msgID); }); });
    } else if (name == ChatEvent::C2CReadReceipt) {
        const auto receipts = field<QList<ChatMessageReceipt>>(data, "receipts");
        post([this, receipts] { deliver(m_messageListeners, [&](auto* l) { l->onRecvC2CReadReceipt(receipts); }); });
    } else if (name == ChatEvent::GroupReadReceipts) {
        const auto receipts = field<QList<ChatMessageReceipt>>(data, "receipts");
        post([this, receipts] {
            deliver(m_messageListeners, [&](auto* l) { l->onRecvMessageReadReceipts(receipts); });
        });
    } else if (name == ChatEvent::ReactionsChanged) {
        const auto changes = field<QList<ChatMessageReactions>>(data, "changes");
        post([this, changes] {
            deliver(m_messageListeners, [&](auto* l) { l->onRecvMessageReactionsChanged(changes); });
        });
    } else if (name == ChatEvent::ConversationsChanged) {
        const auto added = localised(field<QList<ChatConversation>>(data, "added"));
        const auto changed = localised(field<QList<ChatConversation>>(data, "changed"));
        post([this, added, changed] {
            deliver(m_conversationListeners, [&](auto* l) {
                if (!added.isEmpty())
                    l->onNewConversation(added);
                if (!changed.isEmpty() && m_conversationListeners.contains(l))
                    l->onConversationChanged(changed);
            });
        });
    } else if (name == ChatEvent::ConversationsDeleted) {
        const auto ids = field<QStringList>(data, "conversationIDs");
        post([this, ids] { deliver(m_conversationListeners, [&](auto* l) { l->onConversationDeleted(ids); }); });
    } else if (name == ChatEvent::TotalUnreadChanged) {
        const auto count = field<int>(data, "count");
        post([this, count] {
            deliver(m_conversationListeners, [&](auto* l) { l->onTotalUnreadMessageCountChanged(count); });
        });
    } else if (name == ChatEvent::FriendApplicationsAdded) {
        const auto list = field<QList<ChatFriendApplication>>(data, "list");
        post([this, list] { deliver(m_friendshipListeners, [&](auto* l) { l->onFriendApplicationListAdded(list); }); });
    } else if (name == ChatEvent::FriendApplicationsDeleted) {
        const auto ids = field<QStringList>(data, "userIDs");
        post([this, ids] { deliver(m_friendshipListeners, [&](auto* l) { l->onFriendApplicationListDeleted(ids); }); });
    } else if (name == ChatEvent::FriendApplicationsRead) {
        post([this] { deliver(m_friendshipListeners, [](auto* l) { l->onFriendApplicationListRead(); }); });
    } else if (name == ChatEvent::FriendsAdded) {
        const auto list = field<QList<ChatFriendInfo>>(data, "list");
        post([this, list] { deliver(m_friendshipListeners, [&](auto* l) { l->onFriendListAdded(list); }); });
    } else if (name == ChatEvent::FriendsDeleted) {
        const auto ids = field<QStringList>(data, "userIDs");
        post([this, ids] { deliver(m_friendshipListeners, [&](auto* l) { l->onFriendListDeleted(ids); }); });
    } else if (name == ChatEvent::GroupInfoChanged) {
        const auto groupID = field<QString>(data, "groupID");
        const auto changes = field<QList<ChatGroupChangeInfo>>(data, "changes");
        post([this, groupID, changes] {
            deliver(m_groupListeners, [&](auto* l) { l->onGroupInfoChanged(groupID, changes); });
        });
    } else if (name == ChatEvent::MembersEntered) {
        const auto groupID = field<QString>(data, "groupID");
        const auto members = field<QList<ChatGroupMember>>(data, "members");
        post([this, groupID, members] {
            deliver(m_groupListeners, [&](auto* l) { l->onMemberEnter(groupID, members); });
        });
    } else if (name == ChatEvent::MemberLeft) {
        const auto groupID = field<QString>(data, "groupID");
        const auto member = field<ChatGroupMember>(data, "member");
        post([this, groupID, member] {
            deliver(m_groupListeners, [&](auto* l) { l->onMemberLeave(groupID, member); });
        });
    } else if (name == ChatEvent::JoinApplicationReceived) {
        const auto groupID = field<QString>(data, "groupID");
        const auto applicant = field<ChatGroupMember>(data, "applicant");
        const auto reason = field<QString>(data, "reason");
        post([this, groupID, applicant, reason] {
            deliver(m_groupListeners, [&](auto* l) { l->onReceiveJoinApplication(groupID, applicant, reason); });
        });
    } else if (name == ChatEvent::ApplicationProcessed) {
        const auto groupID = field<QString>(data, "groupID");
        const auto opUser = field<ChatGroupMember>(data, "opUser");
        const auto agreed = field<bool>(data, "isAgreeJoin");
        const auto reason = field<QString>(data, "reason");
        post([this, groupID, opUser, agreed, reason] {
            deliver(m_groupListeners, [&](auto* l) { l->onApplicationProcessed(groupID, opUser, agreed, reason); });
        });
    }
}

// ---- device-only values --------------------------------------------------------

ChatMessage NetworkChatSdk::localised(ChatMessage message) const
{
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
    const auto key = message.msgID.isEmpty() ? message.id : message.msgID;
    if (const auto data = m_localStore->data(m_userID, key))
        message.localCustomData = *data;
    if (const auto value = m_localStore->intValue(m_userID, key))
        message.localCustomInt = *value;
    return message;
}

QList<ChatMessage> NetworkChatSdk::localised(QList<ChatMessage> messages) const
{
    for (auto& message : messages)
        message = localised(message);
    return messages;
}

ChatConversation NetworkChatSdk::localised(ChatConversation conversation) const
{
    if (conversation.lastMessage)
        conversation.lastMessage = localised(*conversation.lastMessage);
    return conversation;
}

QList<ChatConversation> NetworkChatSdk::localised(QList<ChatConversation> conversations) const
{
    for (auto& conversation : conversations)
        conversation = localised(conversation);
    return conversations;
}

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
    NextTurn turn { &m_context };
    co_await turn;
    if (appId <= 0)
        co_return ChatResult<>::failure(ChatCode::InvalidParameter, QStringLiteral("app id is invalid"));
    m_initialised = true;
    m_appId = appId;
    m_sdkListener = listener;
    co_return ChatResult<>::success();
}

ChatSdk::Answer<> NetworkChatSdk::login(const QString& userID, const QString& userSig)
{
    if (!m_initialised) {
        NextTurn turn { &m_context };
        co_await turn;
        co_return ChatResult<>::failure(ChatCode::NotInitialised, QStringLiteral("chat client not initialised"));
    }
    // A new sign-in replaces whatever session there was.
    endSession(ConnectionLost, LostText);
    m_userID = userID;
    m_userSig = userSig;
    beginSignIn();
    const auto call = m_signIn;
    CallAwaiter awaiter(call, &m_context);
    co_await awaiter;
    co_return resultOf<None>(*call);
}

ChatSdk::Answer<> NetworkChatSdk::logout()
{
    // Never waits on the network: the service ends the session when the connection closes.
    if (m_socket && m_phase == Phase::Ready)
        m_socket->sendTextMessage(ChatWire::request(m_nextId++, QStringLiteral("logout"), ordered_json::object()));
    endSession(ChatCode::NotSignedIn, NotSignedInText);
    m_userID.clear();
    NextTurn turn { &m_context };
    co_await turn;
    if (!m_initialised)
        co_return ChatResult<>::failure(ChatCode::NotInitialised, QStringLiteral("chat client not initialised"));
    co_return ChatResult<>::success();
}

ChatSdk::Answer<QString> NetworkChatSdk::getLoginUser()
{
    // From the client's own state, so that nobody waits on a service that is down.
    NextTurn turn { &m_context };
    co_await turn;
    if (!m_initialised)
        co_return ChatResult<QString>::failure(ChatCode::NotInitialised, QStringLiteral("chat client not initialised"));
    if (m_phase == Phase::SignedOut || m_userID.isEmpty())
        co_return ChatResult<QString>::failure(ChatCode::NotSignedIn, NotSignedInText);
    co_return ChatResult<QString>::success(m_userID);
}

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

ChatSdk::Answer<> NetworkChatSdk::setConversationDraft(
    const QString& conversationID, const std::optional<QString>& draftText)
{
    return request<None>(QStringLiteral("setConversationDraft"),
        arguments({ { "conversationID", text(conversationID) },
            { "draftText", draftText ? text(*draftText) : ordered_json() } }));
}

ChatSdk::Answer<> NetworkChatSdk::markConversationRead(const QString& conversationID)
{
    return request<None>(
        QStringLiteral("markConversationRead"), arguments({ { "conversationID", text(conversationID) } }));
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
    NextTurn turn { &m_context };
    co_await turn;
    if (!m_initialised)
        co_return ChatResult<ChatCreatedMessage>::failure(
            ChatCode::NotInitialised, QStringLiteral("chat client not initialised"));
    // Unique across runs and devices: the service recognises a resend by it.
    message.id = QStringLiteral("local-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    message.status = MessageStatus::Sending;
    message.isSelf = true;
    message.timestamp = QDateTime::currentSecsSinceEpoch();
    message.sender = m_phase == Phase::SignedOut ? QString() : m_userID;
    m_created.insert(message.id, message);
    ChatCreatedMessage created;
    created.id = message.id;
    created.messageInfo = message;
    co_return ChatResult<ChatCreatedMessage>::success(created);
}

ChatSdk::Answer<ChatCreatedMessage> NetworkChatSdk::createFrom(
    QStringList msgIDs, std::function<ChatResult<ChatMessage>(QList<ChatMessage>)> make)
{
    const auto found = co_await findMessages(msgIDs);
    if (!found.ok())
        co_return ChatResult<ChatCreatedMessage>::failureOf(found);
    const auto made = make(found.data);
    if (!made.ok())
        co_return ChatResult<ChatCreatedMessage>::failureOf(made);
    co_return co_await createLocal(made.data);
}

ChatSdk::Answer<ChatCreatedMessage> NetworkChatSdk::createTextMessage(const QString& value)
{
    ChatMessage m;
    m.elemType = ElemType::Text;
    m.textElem = ChatTextElem { value };
    return createLocal(m);
}

ChatSdk::Answer<ChatCreatedMessage> NetworkChatSdk::createTextAtMessage(
    const QString& value, const QStringList& atUserList)
{
    ChatMessage m;
    m.elemType = ElemType::Text;
    m.textElem = ChatTextElem { value };
    m.groupAtUserList = atUserList;
    return createLocal(m);
}

ChatSdk::Answer<ChatCreatedMessage> NetworkChatSdk::createCustomMessage(
    const QString& data, const QString& desc, const QString& extension)
{
    ChatMessage m;
    m.elemType = ElemType::Custom;
    m.customElem = ChatCustomElem { data, desc, extension };
    return createLocal(m);
}

ChatSdk::Answer<ChatCreatedMessage> NetworkChatSdk::createFile(ChatResult<ChatMessage> made)
{
    if (!made.ok()) {
        NextTurn turn { &m_context };
        co_await turn;
        co_return ChatResult<ChatCreatedMessage>::failureOf(made);
    }
    co_return co_await createLocal(made.data);
}

ChatSdk::Answer<ChatCreatedMessage> NetworkChatSdk::createImageMessage(const QString& imagePath)
{
    const auto file = sendableFile(imagePath);
    if (!file.ok())
        return createFile(ChatResult<ChatMessage>::failureOf(file));
    const auto size = QImageReader(imagePath).size();
    ChatMessage m;
    m.elemType = ElemType::Image;
    m.imageElem = ChatImageElem { imagePath,
        { ChatImage { {}, 0, file.data.size(), size.width(), size.height(), fileUrl(imagePath) } } };
    return createFile(ChatResult<ChatMessage>::success(m));
}

ChatSdk::Answer<ChatCreatedMessage> NetworkChatSdk::createSoundMessage(const QString& soundPath, int duration)
{
    const auto file = sendableFile(soundPath);
    if (!file.ok())
        return createFile(ChatResult<ChatMessage>::failureOf(file));
    ChatMessage m;
    m.elemType = ElemType::Sound;
    m.soundElem = ChatSoundElem { soundPath, {}, file.data.size(), duration, fileUrl(soundPath) };
    return createFile(ChatResult<ChatMessage>::success(m));
}

ChatSdk::Answer<ChatCreatedMessage> NetworkChatSdk::createVideoMessage(
    const QString& videoPath, const QString& type, int duration, const QString& snapshotPath)
{
    const auto file = sendableFile(videoPath);
    if (!file.ok())
        return createFile(ChatResult<ChatMessage>::failureOf(file));
    // The snapshot is shown on this device only; the service keeps the video alone.
    const auto snapshot = QImageReader(snapshotPath).size();
    ChatMessage m;
    m.elemType = ElemType::Video;
    m.videoElem = ChatVideoElem { videoPath, type, file.data.size(), duration, fileUrl(videoPath), snapshotPath,
        snapshot.width(), snapshot.height(), snapshotPath.isEmpty() ? QString() : fileUrl(snapshotPath) };
    return createFile(ChatResult<ChatMessage>::success(m));
}

ChatSdk::Answer<ChatCreatedMessage> NetworkChatSdk::createFileMessage(const QString& filePath, const QString& fileName)
{
    const auto file = sendableFile(filePath);
    if (!file.ok())
        return createFile(ChatResult<ChatMessage>::failureOf(file));
    ChatMessage m;
    m.elemType = ElemType::File;
    m.fileElem = ChatFileElem { filePath, fileName, {}, fileUrl(filePath), file.data.size() };
    return createFile(ChatResult<ChatMessage>::success(m));
}

QCoro::Task<ChatResult<QString>> NetworkChatSdk::upload(QString id, ChatMessage created)
{
    const QString path = localPathOf(created);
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

    auto* body = new QFile(path);
    if (!body->open(QIODevice::ReadOnly)) {
        delete body;
        co_return ChatResult<QString>::failure(ChatCode::InvalidParameter, QStringLiteral("file cannot be read"));
    }
    QNetworkReply* reply = m_network.put(uploadRequest(url), body);
    body->setParent(reply);
    QObject::connect(reply, &QNetworkReply::uploadProgress, &m_context, [this, id](qint64 sent, qint64 total) {
        if (total <= 0)
            return;
        const int progress = int(sent * 100 / total);
        post([this, id, progress] {
            deliver(m_messageListeners, [&](auto* l) { l->onSendMessageProgress(id, progress); });
        });
    });
    co_await qCoro(reply).waitForFinished();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
    reply->deleteLater();
    if (!ok)
        co_return ChatResult<QString>::failure(ConnectionLost, QStringLiteral("the file could not be uploaded"));
    co_return ChatResult<QString>::success(ticketId);
}

QNetworkRequest NetworkChatSdk::uploadRequest(const QUrl& url) const
{
    QNetworkRequest put(url);
    put.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/octet-stream"));
    put.setTransferTimeout(m_options.requestTimeoutMs);
    if (!m_options.caCertificates.isEmpty()) {
        QSslConfiguration tls = put.sslConfiguration();
        tls.addCaCertificates(m_options.caCertificates);
        put.setSslConfiguration(tls);
    }
    return put;
}

ChatSdk::Answer<ChatCreatedMessage> NetworkChatSdk::createLocationMessage(
    const QString& desc, double longitude, double latitude)
{
    ChatMessage m;
    m.elemType = ElemType::Location;
    m.locationElem = ChatLocationElem { desc, longitude, latitude };
    return createLocal(m);
}

ChatSdk::Answer<ChatCreatedMessage> NetworkChatSdk::createFaceMessage(int index, const QString& data)
{
    ChatMessage m;
    m.elemType = ElemType::Face;
    m.faceElem = ChatFaceElem { index, data };
    return createLocal(m);
}

ChatSdk::Answer<ChatCreatedMessage> NetworkChatSdk::createForwardMessage(const QString& msgID)
{
    auto created = co_await createFrom(QStringList(msgID), [](const QList<ChatMessage>& found) {
        if (found.isEmpty())
            return ChatResult<ChatMessage>::failure(ChatCode::NoSuchMessage, QStringLiteral("no such message"));
        const auto& original = found.first();
        ChatMessage m;
        m.elemType = original.elemType;
        m.textElem = original.textElem;
        m.customElem = original.customElem;
        m.locationElem = original.locationElem;
        m.faceElem = original.faceElem;
        m.mergerElem = original.mergerElem;
        // Shown while it is sent; the service makes the element anew from the original.
        m.imageElem = original.imageElem;
        m.soundElem = original.soundElem;
        m.videoElem = original.videoElem;
        m.fileElem = original.fileElem;
        return ChatResult<ChatMessage>::success(m);
    });
    // A forwarded file is not uploaded again: the message names the original, whose
    // stored file the service copies once it has checked the sender may see it.
    if (created.ok() && isFileMessage(created.data.messageInfo))
        m_forwardOf.insert(created.data.id, msgID);
    co_return created;
}

ChatSdk::Answer<ChatCreatedMessage> NetworkChatSdk::createMergerMessage(
    const QStringList& msgIDs, const QString& title, const QStringList& abstractList)
{
    return createFrom(msgIDs, [msgIDs, title, abstractList](const QList<ChatMessage>& found) {
        if (msgIDs.isEmpty() || found.size() != msgIDs.size())
            return ChatResult<ChatMessage>::failure(ChatCode::NoSuchMessage, QStringLiteral("no such message"));
        ChatMessage m;
        m.elemType = ElemType::Merger;
        m.mergerElem = ChatMergerElem { false, title, abstractList, msgIDs };
        return ChatResult<ChatMessage>::success(m);
    });
}

ChatSdk::Answer<ChatMessage> NetworkChatSdk::sendMessage(const ChatSendOptions& options)
{
    const auto created = m_created.constFind(options.id);
    if (created == m_created.constEnd()) {
        NextTurn turn { &m_context };
        co_await turn;
        co_return ChatResult<ChatMessage>::failure(
            ChatCode::InvalidParameter, QStringLiteral("no such created message"));
    }
    m_sendOptions.insert(options.id, options);
    const QString id = options.id;
    const QString localData = options.localCustomData;
    const ChatMessage message = *created;
    auto args = wireSendArguments(options, message);
    if (isFileMessage(message) && m_forwardOf.contains(id)) {
        args["message"]["forwardOf"] = m_forwardOf.value(id).toStdString();
    } else if (isFileMessage(message)) {
        const auto uploaded = co_await upload(id, message);
        if (!uploaded.ok()) {
            if (m_created.contains(id))
                m_created[id].status = MessageStatus::Failed;
            co_return ChatResult<ChatMessage>::failureOf(uploaded);
        }
        args["message"]["ticket"] = uploaded.data.toStdString();
    }
    auto result = co_await request<ChatMessage>(QStringLiteral("sendMessage"), std::move(args));
    if (result.ok()) {
        m_created.remove(id);
        m_sendOptions.remove(id);
        m_forwardOf.remove(id);
        if (!localData.isEmpty()) {
            m_localStore->setData(m_userID, result.data.msgID, localData);
            result.data.localCustomData = localData;
        }
    } else if (m_created.contains(id)) {
        m_created[id].status = MessageStatus::Failed;
    }
    co_return result;
}

ChatSdk::Answer<ChatMessage> NetworkChatSdk::resendMessage(const QString& msgID)
{
    // The same local id again: a service that already made the message answers with it.
    if (!m_created.contains(msgID) || !m_sendOptions.contains(msgID)) {
        NextTurn turn { &m_context };
        co_await turn;
        co_return ChatResult<ChatMessage>::failure(
            ChatCode::NoSuchMessage, QStringLiteral("no failed message to resend"));
    }
    co_return co_await sendMessage(m_sendOptions.value(msgID));
}

ChatSdk::Answer<QList<ChatMessage>> NetworkChatSdk::getHistoryMessageList(const ChatHistoryQuery& query)
{
    auto capped = query;
    capped.count = std::min(capped.count, ChatWire::MaxPageCount);
    return request<QList<ChatMessage>>(QStringLiteral("getHistoryMessageList"), capped.toJson());
}

ChatSdk::Answer<QList<ChatMessage>> NetworkChatSdk::findMessages(const QStringList& msgIDs)
{
    return request<QList<ChatMessage>>(QStringLiteral("findMessages"), arguments({ { "msgIDs", texts(msgIDs) } }));
}

ChatSdk::Answer<QList<ChatMessage>> NetworkChatSdk::downloadMergerMessage(const QString& msgID)
{
    return request<QList<ChatMessage>>(QStringLiteral("downloadMergerMessage"), arguments({ { "msgID", text(msgID) } }));
}

ChatSdk::Answer<> NetworkChatSdk::revokeMessage(const QString& msgID)
{
    return request<None>(QStringLiteral("revokeMessage"), arguments({ { "msgID", text(msgID) } }));
}

ChatSdk::Answer<> NetworkChatSdk::deleteMessages(const QStringList& msgIDs)
{
    return request<None>(QStringLiteral("deleteMessages"), arguments({ { "msgIDs", texts(msgIDs) } }));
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

ChatSdk::Answer<> NetworkChatSdk::setLocalCustomData(const QString& msgID, const QString& data)
{
    NextTurn turn { &m_context };
    co_await turn;
    if (!m_initialised)
        co_return ChatResult<>::failure(ChatCode::NotInitialised, QStringLiteral("chat client not initialised"));
    if (msgID.isEmpty())
        co_return ChatResult<>::failure(ChatCode::InvalidParameter, QStringLiteral("message id is empty"));
    m_localStore->setData(m_userID, msgID, data);
    co_return ChatResult<>::success();
}

ChatSdk::Answer<> NetworkChatSdk::setLocalCustomInt(const QString& msgID, int value)
{
    NextTurn turn { &m_context };
    co_await turn;
    if (!m_initialised)
        co_return ChatResult<>::failure(ChatCode::NotInitialised, QStringLiteral("chat client not initialised"));
    if (msgID.isEmpty())
        co_return ChatResult<>::failure(ChatCode::InvalidParameter, QStringLiteral("message id is empty"));
    m_localStore->setInt(m_userID, msgID, value);
    co_return ChatResult<>::success();
}

// ---- groups and friends --------------------------------------------------------

ChatSdk::Answer<QList<ChatGroupInfo>> NetworkChatSdk::getJoinedGroupList()
{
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
    return request<None>(QStringLiteral("deleteFromFriendList"), arguments({ { "userIDs", texts(userIDs) } }));
}

// ---- listeners -----------------------------------------------------------------

void NetworkChatSdk::addConversationListener(ChatConversationListener* l)
{
    if (!m_conversationListeners.contains(l))
        m_conversationListeners.append(l);
}

void NetworkChatSdk::removeConversationListener(ChatConversationListener* l) { m_conversationListeners.removeAll(l); }

void NetworkChatSdk::addMessageListener(ChatMessageListener* l)
{
    if (!m_messageListeners.contains(l))
        m_messageListeners.append(l);
}

void NetworkChatSdk::removeMessageListener(ChatMessageListener* l) { m_messageListeners.removeAll(l); }

void NetworkChatSdk::addGroupListener(ChatGroupListener* l)
{
    if (!m_groupListeners.contains(l))
        m_groupListeners.append(l);
}

void NetworkChatSdk::removeGroupListener(ChatGroupListener* l) { m_groupListeners.removeAll(l); }

void NetworkChatSdk::addFriendshipListener(ChatFriendshipListener* l)
{
    if (!m_friendshipListeners.contains(l))
        m_friendshipListeners.append(l);
}

void NetworkChatSdk::removeFriendshipListener(ChatFriendshipListener* l) { m_friendshipListeners.removeAll(l); }

} // namespace kolvane::chat
