#pragma once

#include <QString>

// Numbers and names that travel in chat records. Records keep them as plain integers
// and texts so that a value this client does not know survives a round trip.
namespace kolvane::chat {

namespace ConversationType {
constexpr int C2C = 1;
constexpr int Group = 2;
} // namespace ConversationType

namespace ElemType {
constexpr int None = 0;
constexpr int Text = 1;
constexpr int Custom = 2;
constexpr int Image = 3;
constexpr int Sound = 4;
constexpr int Video = 5;
constexpr int File = 6;
constexpr int Location = 7;
constexpr int Face = 8;
constexpr int GroupTips = 9;
constexpr int Merger = 10;
// Entries the kit puts into message lists; they never travel.
constexpr int TimeDivider = 11;
constexpr int UnreadDivider = 101;
} // namespace ElemType

namespace MessageStatus {
constexpr int Sending = 1;
constexpr int Sent = 2;
constexpr int Failed = 3;
constexpr int Deleted = 4;
constexpr int Recalled = 6;
} // namespace MessageStatus

namespace MessagePriority {
constexpr int Default = 0;
constexpr int High = 1;
constexpr int Normal = 2;
constexpr int Low = 3;
} // namespace MessagePriority

namespace UserStatusType {
constexpr int Unknown = 0;
constexpr int Online = 1;
constexpr int Offline = 2;
constexpr int NotSignedIn = 3;
} // namespace UserStatusType

namespace GroupType {
inline const QString Work = QStringLiteral("Work");
inline const QString Public = QStringLiteral("Public");
inline const QString Meeting = QStringLiteral("Meeting");
} // namespace GroupType

namespace GroupMemberRole {
constexpr int Member = 200;
constexpr int Admin = 300;
constexpr int Owner = 400;
} // namespace GroupMemberRole

// 0 receives and notifies; anything else receives silently (muted).
namespace ReceiveOpt {
constexpr int Receive = 0;
constexpr int NotNotify = 2;
} // namespace ReceiveOpt

namespace AtType {
constexpr int AtMe = 1;
constexpr int AtAll = 2;
constexpr int AtAllAtMe = 3;
// The member id that stands for "everybody" in a message's groupAtUserList.
inline const QString AllMembers = QStringLiteral("@all");
} // namespace AtType

namespace ApplicationHandleStatus {
constexpr int Unhandled = 0;
constexpr int HandledByOther = 1;
constexpr int HandledBySelf = 2;
} // namespace ApplicationHandleStatus

namespace HistoryDirection {
constexpr int Older = 0;
constexpr int Newer = 1;
} // namespace HistoryDirection

// Result codes of the chat client. 0 is success; the kit's error report keeps
// -1 and -4 silent, so they are only used for failures the user cannot act on.
namespace ChatCode {
constexpr int Ok = 0;
constexpr int Failed = -1;
constexpr int NotInitialised = -4;
constexpr int InvalidParameter = 10004;
constexpr int NotSignedIn = 1001;
constexpr int SignatureInvalid = 1002;
constexpr int SignatureExpired = 1003;
constexpr int KickedOffline = 1004;
constexpr int TimedOut = 1005;
constexpr int NoSuchUser = 1006;
constexpr int NotGroupMember = 1101;
constexpr int NoSuchGroup = 1102;
constexpr int AlreadyGroupMember = 1103;
constexpr int NoSuchApplication = 1104;
constexpr int NotGroupOwner = 1105;
constexpr int NoSuchMessage = 1201;
constexpr int RecallTooLate = 1202;
constexpr int NotMessageSender = 1203;
constexpr int NoSuchConversation = 1301;
constexpr int AlreadyFriend = 1401;
} // namespace ChatCode

} // namespace kolvane::chat
