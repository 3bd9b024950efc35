/*
 * Turns engine callbacks into named wire events. Each method builds the event's data as JSON and
 * hands it at once to sendEvent with a name from ChatEvent; nothing is kept between calls. The
 * keys written here are part of the wire format, so the reading side has to use the same ones.
 */
#include "platform/chat/net/ChatWireEventWriter.h"

namespace kolvane::chat {

namespace {
// Wraps a value in an object under one key: one("count", 3) gives {"count": 3}. Callers with more
// to say add further keys to the returned object.
template <class T> ordered_json one(const char* key, const T& value)
{
    ordered_json data = ordered_json::object();
    data[key] = ChatJson::toValue(value);
    return data;
}
} // namespace

// An event with nothing to tell carries {} rather than null, the same payload that ChatWire::read
// gives an event without data.
void ChatWireEventWriter::engineKickedOffline() { sendEvent(ChatEvent::KickedOffline, ordered_json::object()); }

void ChatWireEventWriter::engineSignatureExpired() { sendEvent(ChatEvent::UserSigExpired, ordered_json::object()); }

// The user's info is itself the data, with no key around it; a new message is sent the same way.
void ChatWireEventWriter::engineSelfInfoUpdated(const ChatUserInfo& info)
{
    sendEvent(ChatEvent::SelfInfoUpdated, info.toJson());
}

void ChatWireEventWriter::engineUserStatusChanged(const QList<ChatUserStatus>& statuses)
{
    sendEvent(ChatEvent::UserStatusChanged, one("statuses", statuses));
}

void ChatWireEventWriter::engineNewMessage(const ChatMessage& message)
{
    sendEvent(ChatEvent::NewMessage, message.toJson());
}

void ChatWireEventWriter::engineMessageRevoked(const QString& msgID)
{
    sendEvent(ChatEvent::MessageRevoked, one("msgID", msgID));
}

// The data has the same shape as that of the group receipts, so the event name alone tells the two
// apart.
void ChatWireEventWriter::engineC2CReadReceipt(const QList<ChatMessageReceipt>& receipts)
{
    sendEvent(ChatEvent::C2CReadReceipt, one("receipts", receipts));
}

void ChatWireEventWriter::engineGroupReadReceipts(const QList<ChatMessageReceipt>& receipts)
{
    sendEvent(ChatEvent::GroupReadReceipts, one("receipts", receipts));
}

void ChatWireEventWriter::engineReactionsChanged(const QList<ChatMessageReactions>& changes)
{
    sendEvent(ChatEvent::ReactionsChanged, one("changes", changes));
}

// Both lists travel in one event and both keys are written even when a list is empty, so a reader
// need not treat a missing key as a case of its own.
void ChatWireEventWriter::engineConversationsChanged(
    const QList<ChatConversation>& added, const QList<ChatConversation>& changed)
{
    auto data = one("added", added);
    data["changed"] = ChatJson::toValue(changed);
    sendEvent(ChatEvent::ConversationsChanged, data);
}

void ChatWireEventWriter::engineConversationsDeleted(const QStringList& conversationIDs)
{
    sendEvent(ChatEvent::ConversationsDeleted, one("conversationIDs", conversationIDs));
}

void ChatWireEventWriter::engineTotalUnreadChanged(int count)
{
    sendEvent(ChatEvent::TotalUnreadChanged, one("count", count));
}

void ChatWireEventWriter::engineFriendApplicationsAdded(const QList<ChatFriendApplication>& list)
{
    sendEvent(ChatEvent::FriendApplicationsAdded, one("list", list));
}

void ChatWireEventWriter::engineFriendApplicationsDeleted(const QStringList& userIDs)
{
    sendEvent(ChatEvent::FriendApplicationsDeleted, one("userIDs", userIDs));
}

void ChatWireEventWriter::engineFriendApplicationsRead()
{
    sendEvent(ChatEvent::FriendApplicationsRead, ordered_json::object());
}

void ChatWireEventWriter::engineFriendsAdded(const QList<ChatFriendInfo>& list)
{
    sendEvent(ChatEvent::FriendsAdded, one("list", list));
}

void ChatWireEventWriter::engineFriendsDeleted(const QStringList& userIDs)
{
    sendEvent(ChatEvent::FriendsDeleted, one("userIDs", userIDs));
}

// The group id goes in first through one(), and the changes are added beside it; the other group
// events are built the same way.
void ChatWireEventWriter::engineGroupInfoChanged(const QString& groupID, const QList<ChatGroupChangeInfo>& changes)
{
    auto data = one("groupID", groupID);
    data["changes"] = ChatJson::toValue(changes);
    sendEvent(ChatEvent::GroupInfoChanged, data);
}

void ChatWireEventWriter::engineMembersEntered(const QString& groupID, const QList<ChatGroupMember>& members)
{
    auto data = one("groupID", groupID);
    data["members"] = ChatJson::toValue(members);
    sendEvent(ChatEvent::MembersEntered, data);
}

// One member under "member", unlike the list under "members" that membersEntered sends.
void ChatWireEventWriter::engineMemberLeft(const QString& groupID, const ChatGroupMember& member)
{
    auto data = one("groupID", groupID);
    data["member"] = member.toJson();
    sendEvent(ChatEvent::MemberLeft, data);
}

void ChatWireEventWriter::engineJoinApplicationReceived(
    const QString& groupID, const ChatGroupMember& applicant, const QString& reason)
{
    auto data = one("groupID", groupID);
    data["applicant"] = applicant.toJson();
    // toStdString() gives UTF-8, the encoding that the JSON library expects of its strings.
    data["reason"] = reason.toStdString();
    sendEvent(ChatEvent::JoinApplicationReceived, data);
}

// Agreement and refusal share this event; isAgreeJoin goes out as a JSON boolean that tells them
// apart, and the reason is written even when it is empty.
void ChatWireEventWriter::engineApplicationProcessed(
    const QString& groupID, const ChatGroupMember& opUser, bool isAgreeJoin, const QString& reason)
{
    auto data = one("groupID", groupID);
    data["opUser"] = opUser.toJson();
    data["isAgreeJoin"] = isAgreeJoin;
    data["reason"] = reason.toStdString();
    sendEvent(ChatEvent::ApplicationProcessed, data);
}

} // namespace kolvane::chat
