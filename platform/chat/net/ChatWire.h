#pragma once

#include "app_export.h"
#include "platform/chat/ChatJson.h"

#include <QString>

#include <optional>
#include <variant>

namespace kolvane::chat {

// One frame of the chat service's wire: a JSON object in a WebSocket text frame.
//   request  {"id", "op", "args"}          client → service, `op` names a ChatSdk operation
//   answer   {"id", "code", "desc", "data"} service → client, for the request with that id
//   event    {"event", "data"}              service → client, unasked
// Keys a side does not know are ignored.
struct ChatWireFrame {
    enum class Kind { Request, Answer, Event };
    Kind kind = Kind::Request;
    qint64 id = 0;
    // The operation of a request, the name of an event.
    QString name;
    // A request's arguments, an answer's or an event's data.
    ordered_json payload;
    int code = 0;
    QString desc;
};

class APP_EXPORT ChatWire {
public:
    // Either side closes a connection that sends a bigger frame.
    static constexpr qint64 MaxFrameBytes = 4 * 1024 * 1024;
    // The most conversations or messages one page may ask for.
    static constexpr int MaxPageCount = 100;

    // Nothing for text that is not one of the three frames. The text itself is never
    // quoted anywhere: it may hold a signature or another user's words.
    static std::optional<ChatWireFrame> read(const QString& text);
    static QString request(qint64 id, const QString& op, const ordered_json& args);
    static QString answer(qint64 id, int code, const QString& desc, const ordered_json& data);
    static QString event(const QString& name, const ordered_json& data);

    // The data of an answer, by the answer type of the operation.
    template <class T> static ordered_json encode(const T& value)
    {
        if constexpr (std::is_same_v<T, std::monostate>)
            return nullptr;
        else
            return ChatJson::toValue(value);
    }
    // Throws ChatJsonError when the data does not have the expected shape.
    template <class T> static T decode(const ordered_json& data)
    {
        if constexpr (std::is_same_v<T, std::monostate>)
            return {};
        else
            return ChatJson::fromValue<T>(data, "data");
    }
};

// The events, one per change the service tells a signed-in client of.
namespace ChatEvent {
inline const QString KickedOffline = QStringLiteral("kickedOffline");
inline const QString UserSigExpired = QStringLiteral("userSigExpired");
inline const QString SelfInfoUpdated = QStringLiteral("selfInfoUpdated");
inline const QString UserStatusChanged = QStringLiteral("userStatusChanged");
inline const QString NewMessage = QStringLiteral("newMessage");
inline const QString MessageRevoked = QStringLiteral("messageRevoked");
inline const QString C2CReadReceipt = QStringLiteral("c2cReadReceipt");
inline const QString GroupReadReceipts = QStringLiteral("groupReadReceipts");
inline const QString ReactionsChanged = QStringLiteral("reactionsChanged");
inline const QString ConversationsChanged = QStringLiteral("conversationsChanged");
inline const QString ConversationsDeleted = QStringLiteral("conversationsDeleted");
inline const QString TotalUnreadChanged = QStringLiteral("totalUnreadChanged");
inline const QString FriendApplicationsAdded = QStringLiteral("friendApplicationsAdded");
inline const QString FriendApplicationsDeleted = QStringLiteral("friendApplicationsDeleted");
inline const QString FriendApplicationsRead = QStringLiteral("friendApplicationsRead");
inline const QString FriendsAdded = QStringLiteral("friendsAdded");
inline const QString FriendsDeleted = QStringLiteral("friendsDeleted");
inline const QString GroupInfoChanged = QStringLiteral("groupInfoChanged");
inline const QString MembersEntered = QStringLiteral("membersEntered");
inline const QString MemberLeft = QStringLiteral("memberLeft");
inline const QString JoinApplicationReceived = QStringLiteral("joinApplicationReceived");
inline const QString ApplicationProcessed = QStringLiteral("applicationProcessed");
} // namespace ChatEvent

} // namespace kolvane::chat
