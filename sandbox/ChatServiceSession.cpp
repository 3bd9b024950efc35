/*
 * Serves one client connection: a text frame is parsed, recorded, passed through the double's
 * fault settings and then dispatched to the shared engine, whose result goes back under the
 * request's id. The session is itself the observer the engine knows the user by, so engine events
 * come back through sendEvent to the same socket. Requests other than login need a completed
 * sign-in. Held and delayed requests rejoin the normal path at respond, where failures are used up
 * and exceptions become error replies. When the engine ends a sign-in, the event is written first
 * and the socket closed afterwards.
 */
#include "ChatServiceSession.h"

#include "ChatServiceDouble.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/net/ChatWire.h"
#include "platform/files/SafeFileName.h"

#include <QDebug>
#include <QImage>
#include <QTimer>
#include <QWebSocket>

using namespace kolvane::chat;

namespace {
// A missing key and an explicit null are treated alike and get no default. Exceptions raised while
// reading arguments are caught in respond and answered as "bad arguments".
template <class T> T argument(const ordered_json& args, const char* key)
{
    const auto it = args.find(key);
    if (it == args.end() || it->is_null())
        ChatJson::fail(key, "present");
    return ChatJson::fromValue<T>(*it, key);
}

QString text(const ordered_json& args, const char* key) { return argument<QString>(args, key); }
QStringList texts(const ordered_json& args, const char* key) { return argument<QStringList>(args, key); }

// Only what a client may choose travels from it; everything the service fills in
// (ids, times, addresses of files) is the service's own.
ChatMessage messageFromClient(const ChatMessage& sent, const QString& localID)
{
    // Image, sound, video and file elements are left unset here; send fills them from a ticket or
    // from a forwarded message.
    ChatMessage m;
    m.id = localID;
    m.elemType = sent.elemType;
    m.groupAtUserList = sent.groupAtUserList;
    m.textElem = sent.textElem;
    m.customElem = sent.customElem;
    m.locationElem = sent.locationElem;
    m.faceElem = sent.faceElem;
    m.mergerElem = sent.mergerElem;
    return m;
}
} // namespace

// The element of a file message is the service's: address, id and size come from the
// upload, never from the client; only duration, type and a display name are taken.
bool ChatServiceSession::fileElement(
    ChatMessage& message, const ChatMessage& sent, const ChatServiceDouble::UploadTicket& ticket)
{
    // takeTicket has already opened the download under this path, so the address works as soon as
    // the message is delivered.
    const QString url = m_service.fileUrl(ticket.path).toString();
    const qint64 size = ticket.data.size();
    switch (sent.elemType) {
    case ElemType::Image: {
        if (ticket.kind != QLatin1String("image"))
            return false;
        // Width and height come from the decoded bytes. Data that Qt cannot decode gives a null
        // image, and the message then carries 0 by 0.
        const QImage image = QImage::fromData(ticket.data);
        message.imageElem
            = ChatImageElem { QString(), { ChatImage { ticket.id, 0, size, image.width(), image.height(), url } } };
        return true;
    }
    case ElemType::Sound:
        if (ticket.kind != QLatin1String("sound"))
            return false;
        // The size is that of the received bytes. A client that sends no sound element gets a
        // duration of 0.
        message.soundElem
            = ChatSoundElem { QString(), ticket.id, size, sent.soundElem ? sent.soundElem->duration : 0, url };
        return true;
    case ElemType::Video:
        if (ticket.kind != QLatin1String("video"))
            return false;
        message.videoElem = ChatVideoElem { QString(), sent.videoElem ? sent.videoElem->videoType : QString(), size,
            sent.videoElem ? sent.videoElem->duration : 0, url, QString(), 0, 0, QString() };
        return true;
    case ElemType::File: {
        if (ticket.kind != QLatin1String("file"))
            return false;
        // The client's display name is used if it passes the name check; otherwise the name given
        // when the upload was requested stands.
        const QString asked = sent.fileElem ? SafeFileName::check(sent.fileElem->fileName) : QString();
        message.fileElem = ChatFileElem { QString(), asked.isEmpty() ? ticket.name : asked, ticket.id, url, size };
        return true;
    }
    }
    // Reached for element types that carry no file.
    return false;
}

// The kinds must match, so an image cannot be forwarded as a plain file. All four elements are
// copied, and the result is false if the original holds none of them.
bool ChatServiceSession::copyFileElement(ChatMessage& message, const ChatMessage& original)
{
    if (original.elemType != message.elemType)
        return false;
    message.imageElem = original.imageElem;
    message.soundElem = original.soundElem;
    message.videoElem = original.videoElem;
    message.fileElem = original.fileElem;
    return message.imageElem || message.soundElem || message.videoElem || message.fileElem;
}

ChatServiceSession::ChatServiceSession(ChatServiceDouble& service, QWebSocket* socket)
    : m_service(service)
    , m_socket(socket)
{
    // The socket belongs to the session and is deleted with it.
    socket->setParent(this);
    // Both limits are needed, because one message may be split over several frames that are each
    // small enough.
    socket->setMaxAllowedIncomingMessageSize(ChatWire::MaxFrameBytes);
    socket->setMaxAllowedIncomingFrameSize(ChatWire::MaxFrameBytes);
    connect(socket, &QWebSocket::textMessageReceived, this, [this](const QString& message) { onText(message); });
    connect(&m_service, &ChatServiceDouble::released, this, [this](const QString& op) {
        // Matching requests are taken out of the list before the first is answered, since
        // responding may change the list. With sendMessage, getFriendList and sendMessage held,
        // releasing sendMessage answers the first and third in that order and keeps the second.
        QList<HeldRequest> due;
        for (auto it = m_heldRequests.begin(); it != m_heldRequests.end();) {
            if (it->op == op) {
                due.append(*it);
                it = m_heldRequests.erase(it);
            } else {
                ++it;
            }
        }
        for (const HeldRequest& request : due)
            respond(request.id, request.op, request.args);
    });
}

// Signs out even if the client never did, so that the engine keeps no pointer to a deleted
// observer.
ChatServiceSession::~ChatServiceSession() { m_service.engine().logout(this); }

// Data is encoded only for a success; a failure carries just its code and text.
template <class T> ChatServiceSession::Reply ChatServiceSession::replyOf(const ChatResult<T>& result)
{
    Reply reply;
    reply.code = result.code;
    reply.desc = result.desc;
    if (result.ok())
        reply.data = ChatWire::encode(result.data);
    return reply;
}

void ChatServiceSession::onText(const QString& message)
{
    // Unreadable frames and frames that are not requests are dropped without an answer.
    const auto frame = ChatWire::read(message);
    if (!frame || frame->kind != ChatWireFrame::Kind::Request)
        return;
    ChatRecordedCall call { frame->name, frame->payload };
    if (frame->name == QLatin1String("login")) {
        // The signature is a secret: the record keeps only whether one came.
        const auto sig = frame->payload.find("userSig");
        // Only the recorded copy loses the signature. The frame's payload keeps it, and login
        // reads it from there.
        call.arguments.erase("userSig");
        call.arguments["hasUserSig"]
            = sig != frame->payload.end() && sig->is_string() && !sig->get<std::string>().empty();
    }
    // Recorded before the fault checks, so tests also see requests that are silenced, held or
    // later refused.
    m_service.record(call);
    // The order of the checks decides when several faults are set: silence wins over hold, and
    // hold over delay. A silenced request never reaches the engine.
    if (m_service.isSilenced(frame->name))
        return;
    if (m_service.holds(frame->name)) {
        m_heldRequests.append(HeldRequest { frame->id, frame->name, frame->payload });
        return;
    }
    const int delay = m_service.delayOf(frame->name);
    if (delay > 0) {
        const qint64 id = frame->id;
        const QString op = frame->name;
        const ordered_json args = frame->payload;
        // The values are copied because the frame is gone when the timer fires, and the timer is
        // dropped if the session is deleted first. Delays are separate: with 500 ms on
        // sendMessage, a getFriendList sent 100 ms later is carried out before it.
        QTimer::singleShot(delay, this, [this, id, op, args] { respond(id, op, args); });
        return;
    }
    respond(frame->id, frame->name, frame->payload);
}

// Common end of the direct, delayed and held paths. A failure set with failNext is therefore used
// up when a request is carried out, not when it arrives.
void ChatServiceSession::respond(qint64 id, const QString& op, const ordered_json& args)
{
    Reply reply;
    try {
        if (const auto failure = m_service.takeFailure(op))
            reply = Reply { failure->first, failure->second, {} };
        else
            reply = dispatch(op, args);
    } catch (const std::exception&) {
        // Malformed arguments cost the client an error reply, not the connection.
        reply = Reply { ChatCode::InvalidParameter, QStringLiteral("bad arguments"), {} };
    }
    // Checked after dispatch, so the engine's state has already changed and a client that resends
    // meets the effects of its first try.
    if (m_service.losesAnswers(op)) {
        qInfo().noquote() << QStringLiteral("chat double: answer lost: ") + op;
        return;
    }
    // The client may have hung up during a delay or a hold; the work is done all the same and the
    // answer is dropped.
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->sendTextMessage(ChatWire::answer(id, reply.code, reply.desc, reply.data));
}

ChatServiceSession::Reply ChatServiceSession::login(const ordered_json& args)
{
    const auto appId = args.find("appId");
    // The app id must be a JSON integer; the same digits sent as a string are refused.
    if (appId == args.end() || !appId->is_number_integer() || appId->get<qint64>() != m_service.appId())
        return Reply { ChatCode::InvalidParameter, QStringLiteral("app id is not this service's"), {} };
    const QString userID = text(args, "userID");
    const auto result = m_service.engine().login(this, userID, text(args, "userSig"));
    if (result.ok()) {
        // Set only after the engine has accepted the signature. m_userID later ties upload tickets
        // and local message ids to this user.
        m_signedIn = true;
        m_userID = userID;
    }
    return replyOf(result);
}

ChatServiceSession::Reply ChatServiceSession::send(const ordered_json& args)
{
    auto options = ChatSendOptions::fromJson(args);
    // Device-only values stay on the device, whatever a client sends.
    options.localCustomData.clear();
    const auto wire = argument<ordered_json>(args, "message");
    const auto sent = ChatMessage::fromJson(wire);
    auto& engine = m_service.engine();
    // The user id is part of the key because two users may choose the same local id. The map
    // belongs to the double, so a resend over a new connection is recognised too.
    const QString key = m_userID + QLatin1Char('\n') + options.id;
    if (!options.id.isEmpty() && m_service.m_sentByLocalId.contains(key)) {
        const auto found = engine.findMessages(this, QStringList(m_service.m_sentByLocalId.value(key)));
        // A known resend returns the stored message and stops before the ticket is looked at,
        // which matters because the first send used it up. If the message can no longer be found,
        // the request continues as a new send.
        if (found.ok() && !found.data.isEmpty())
            return replyOf(ChatResult<ChatMessage>::success(found.data.first()));
    }
    ChatMessage message = messageFromClient(sent, options.id);
    const auto forwardOf = wire.find("forwardOf");
    // The comparison relies on Image, Sound, Video and File lying together in the enum with Image
    // first and File last. If a request has both forwardOf and a ticket, forwardOf decides and the
    // ticket stays unused.
    if (sent.elemType >= ElemType::Image && sent.elemType <= ElemType::File && forwardOf != wire.end()) {
        // A forward copies the stored file of a message the sender may see, never one of
        // a conversation it is not in.
        if (!forwardOf->is_string())
            return Reply { ChatCode::InvalidParameter, QStringLiteral("bad forward"), {} };
        const auto original = engine.forwardSource(this, QString::fromStdString(forwardOf->get<std::string>()));
        if (!original.ok())
            return replyOf(original);
        if (!copyFileElement(message, original.data))
            return Reply { ChatCode::InvalidParameter, QStringLiteral("file kind does not match the message"), {} };
    } else if (sent.elemType >= ElemType::Image && sent.elemType <= ElemType::File) {
        const auto ticketId = wire.find("ticket");
        // Taking the ticket uses it up, even if the kind check below then refuses the message.
        const auto ticket = ticketId != wire.end() && ticketId->is_string()
            ? m_service.takeTicket(m_userID, QString::fromStdString(ticketId->get<std::string>()))
            : std::nullopt;
        if (!ticket)
            return Reply { ChatCode::InvalidParameter, QStringLiteral("no uploaded file for this message"), {} };
        if (!fileElement(message, sent, *ticket))
            return Reply { ChatCode::InvalidParameter, QStringLiteral("file kind does not match the message"), {} };
    }
    const auto result = engine.send(this, message, options);
    // Only a successful send is remembered, so a failed one can be tried again under the same
    // local id.
    if (result.ok() && !options.id.isEmpty())
        m_service.m_sentByLocalId.insert(key, result.data.msgID);
    return replyOf(result);
}

// Maps operation names to engine calls. login comes before the sign-in check because it is what
// makes that check pass; an unknown name gets "sign in first" until then.
ChatServiceSession::Reply ChatServiceSession::dispatch(const QString& op, const ordered_json& a)
{
    if (op == QLatin1String("login"))
        return login(a);
    if (!m_signedIn)
        return Reply { ChatCode::NotSignedIn, QStringLiteral("sign in first"), {} };
    auto& e = m_service.engine();
    auto* me = this;
    if (op == QLatin1String("logout")) {
        // Only the sign-in ends; the connection stays open and may log in again.
        m_signedIn = false;
        return replyOf(e.logout(me));
    }
    if (op == QLatin1String("getLoginUser"))
        return replyOf(e.loginUser(me));
    if (op == QLatin1String("getUsersInfo"))
        return replyOf(e.usersInfo(me, texts(a, "userIDs")));
    if (op == QLatin1String("setSelfInfo"))
        return replyOf(e.setSelfInfo(me, ChatSelfInfoChange::fromJson(a)));
    if (op == QLatin1String("getUserStatus"))
        return replyOf(e.userStatus(me, texts(a, "userIDs")));
    // Paired operations share one engine call, and the name comparison supplies its on or off
    // flag. Reactions and applications below do the same.
    if (op == QLatin1String("subscribeUserStatus") || op == QLatin1String("unsubscribeUserStatus"))
        return replyOf(e.subscribeUserStatus(me, texts(a, "userIDs"), op == QLatin1String("subscribeUserStatus")));
    // Larger counts are cut to the page limit without an error, so a client has to go by what it
    // receives, not by what it asked for.
    if (op == QLatin1String("getConversationList"))
        return replyOf(
            e.conversationList(me, text(a, "nextSeq"), std::min(argument<int>(a, "count"), ChatWire::MaxPageCount)));
    if (op == QLatin1String("getConversation"))
        return replyOf(e.conversation(me, text(a, "conversationID")));
    if (op == QLatin1String("pinConversation"))
        return replyOf(e.pinConversation(me, text(a, "conversationID"), argument<bool>(a, "isPinned")));
    if (op == QLatin1String("deleteConversation"))
        return replyOf(e.deleteConversation(me, text(a, "conversationID")));
    if (op == QLatin1String("setConversationDraft")) {
        const auto draft = a.find("draftText");
        // A missing or null draftText becomes nullopt, while an empty string is passed on as a
        // value, so the engine can tell the two apart.
        std::optional<QString> value;
        if (draft != a.end() && !draft->is_null())
            value = ChatJson::fromValue<QString>(*draft, "draftText");
        return replyOf(e.setDraft(me, text(a, "conversationID"), value));
    }
    if (op == QLatin1String("markConversationRead"))
        return replyOf(e.markRead(me, text(a, "conversationID")));
    if (op == QLatin1String("getTotalUnreadMessageCount"))
        return replyOf(e.totalUnread(me));
    // The engine works with conversation ids, so the prefix is added here: user "alice" becomes
    // "c2c_alice", and a group gets "group_" in the same way.
    if (op == QLatin1String("clearC2CHistoryMessage"))
        return replyOf(e.clearHistory(me, QStringLiteral("c2c_") + text(a, "userID")));
    if (op == QLatin1String("clearGroupHistoryMessage"))
        return replyOf(e.clearHistory(me, QStringLiteral("group_") + text(a, "groupID")));
    if (op == QLatin1String("sendMessage"))
        return send(a);
    // The ticket is issued to the signed-in user, not to a name in the arguments, so only that
    // user can send the file.
    if (op == QLatin1String("requestUpload"))
        return replyOf(
            m_service.requestUpload(m_userID, text(a, "name"), argument<qint64>(a, "size"), text(a, "kind")));
    if (op == QLatin1String("getHistoryMessageList")) {
        auto query = ChatHistoryQuery::fromJson(a);
        query.count = std::min(query.count, ChatWire::MaxPageCount);
        return replyOf(e.history(me, query));
    }
    if (op == QLatin1String("findMessages"))
        return replyOf(e.findMessages(me, texts(a, "msgIDs")));
    if (op == QLatin1String("downloadMergerMessage"))
        return replyOf(e.mergedMessages(me, text(a, "msgID")));
    if (op == QLatin1String("revokeMessage"))
        return replyOf(e.revoke(me, text(a, "msgID")));
    if (op == QLatin1String("deleteMessages"))
        return replyOf(e.deleteMessages(me, texts(a, "msgIDs")));
    if (op == QLatin1String("sendMessageReadReceipts"))
        return replyOf(e.sendReadReceipts(me, texts(a, "msgIDs")));
    if (op == QLatin1String("getMessageReadReceipts"))
        return replyOf(e.readReceipts(me, texts(a, "msgIDs")));
    if (op == QLatin1String("addMessageReaction") || op == QLatin1String("removeMessageReaction"))
        return replyOf(e.react(me, text(a, "msgID"), text(a, "reactionID"), op == QLatin1String("addMessageReaction")));
    if (op == QLatin1String("getMessageReactions"))
        return replyOf(e.reactions(me, texts(a, "msgIDs")));
    if (op == QLatin1String("getJoinedGroupList"))
        return replyOf(e.joinedGroups(me));
    if (op == QLatin1String("getGroupsInfo"))
        return replyOf(e.groupsInfo(me, texts(a, "groupIDs")));
    if (op == QLatin1String("getGroupMemberList"))
        return replyOf(e.groupMembers(me, text(a, "groupID")));
    if (op == QLatin1String("getGroupMembersInfo")) {
        const auto ids = texts(a, "userIDs");
        // An empty list is answered here with an empty result, without asking the engine or
        // reading groupID.
        if (ids.isEmpty())
            return replyOf(ChatResult<QList<ChatGroupMember>>::success({}));
        return replyOf(e.groupMembers(me, text(a, "groupID"), ids));
    }
    if (op == QLatin1String("joinGroup"))
        return replyOf(e.joinGroup(me, text(a, "groupID"), text(a, "message")));
    if (op == QLatin1String("getGroupApplicationList"))
        return replyOf(e.groupApplications(me));
    // The reason must be present for an acceptance as well, though it may be empty.
    if (op == QLatin1String("acceptGroupApplication") || op == QLatin1String("refuseGroupApplication"))
        return replyOf(e.handleGroupApplication(me, text(a, "groupID"), text(a, "fromUser"), text(a, "reason"),
            op == QLatin1String("acceptGroupApplication")));
    if (op == QLatin1String("getFriendList"))
        return replyOf(e.friends(me));
    if (op == QLatin1String("getFriendApplicationList"))
        return replyOf(e.friendApplications(me));
    if (op == QLatin1String("addFriend"))
        return replyOf(e.addFriend(me, text(a, "userID"), text(a, "wording")));
    if (op == QLatin1String("acceptFriendApplication") || op == QLatin1String("refuseFriendApplication"))
        return replyOf(
            e.handleFriendApplication(me, text(a, "userID"), op == QLatin1String("acceptFriendApplication")));
    if (op == QLatin1String("setFriendApplicationRead"))
        return replyOf(e.setFriendApplicationsRead(me));
    if (op == QLatin1String("deleteFromFriendList"))
        return replyOf(e.deleteFriends(me, texts(a, "userIDs")));
    return Reply { ChatCode::InvalidParameter, QStringLiteral("unknown operation"), {} };
}

// The event writer's output ends here. An event for a socket that is no longer connected is
// dropped, not kept for later.
void ChatServiceSession::sendEvent(const QString& name, const ordered_json& data)
{
    if (m_socket->state() == QAbstractSocket::ConnectedState)
        m_socket->sendTextMessage(ChatWire::event(name, data));
}

void ChatServiceSession::engineKickedOffline()
{
    // Cleared first, so requests that still arrive before the socket closes are refused. The base
    // class then writes the event, which must go out ahead of the close.
    m_signedIn = false;
    ChatWireEventWriter::engineKickedOffline();
    closeLater();
}

void ChatServiceSession::engineSignatureExpired()
{
    // Same order as for a kick: refuse further requests, tell the client, then close.
    m_signedIn = false;
    ChatWireEventWriter::engineSignatureExpired();
    closeLater();
}

void ChatServiceSession::closeLater()
{
    // Not from inside the engine's call that ended the session.
    QTimer::singleShot(0, this, [this] { m_socket->close(); });
}
