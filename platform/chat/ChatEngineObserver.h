/*
 * Pushes the chat engine's events to the client that holds a session. All callbacks are pure
 * virtual, so an implementer has to answer each of them, if only with an empty body. Lists and
 * records come as const references, so a client that passes them on later must copy them before it
 * returns. Since the calls arrive in the middle of an engine operation, an implementation should
 * do little more than queue them.
 */
#pragma once

#include "app_export.h"
#include "platform/chat/ChatConversation.h"
#include "platform/chat/ChatFriendApplication.h"
#include "platform/chat/ChatFriendInfo.h"
#include "platform/chat/ChatGroupChangeInfo.h"
#include "platform/chat/ChatGroupMember.h"
#include "platform/chat/ChatMessageReactions.h"
#include "platform/chat/ChatMessageReceipt.h"
#include "platform/chat/ChatUserInfo.h"
#include "platform/chat/ChatUserStatus.h"

namespace kolvane::chat {

// A signed-in client of the chat engine. The engine calls these synchronously, from
// inside the operation that caused them; a client passes them on later, on the loop.
class APP_EXPORT ChatEngineObserver {
public:
    virtual ~ChatEngineObserver() = default;
    // Carries no user id: the client itself has to know which sign-in has ended.
    virtual void engineKickedOffline() = 0;
    virtual void engineSignatureExpired() = 0;
    virtual void engineSelfInfoUpdated(const ChatUserInfo& info) = 0;
    virtual void engineUserStatusChanged(const QList<ChatUserStatus>& statuses) = 0;
    virtual void engineNewMessage(const ChatMessage& message) = 0;
    virtual void engineMessageRevoked(const QString& msgID) = 0;
    virtual void engineC2CReadReceipt(const QList<ChatMessageReceipt>& receipts) = 0;
    virtual void engineGroupReadReceipts(const QList<ChatMessageReceipt>& receipts) = 0;
    virtual void engineReactionsChanged(const QList<ChatMessageReactions>& changes) = 0;
    // Conversations new to the user's list and those already in it come apart, as whole records; a
    // deletion carries ids only.
    virtual void engineConversationsChanged(const QList<ChatConversation>& added, const QList<ChatConversation>& changed)
        = 0;
    virtual void engineConversationsDeleted(const QStringList& conversationIDs) = 0;
    virtual void engineTotalUnreadChanged(int count) = 0;
    virtual void engineFriendApplicationsAdded(const QList<ChatFriendApplication>& list) = 0;
    virtual void engineFriendApplicationsDeleted(const QStringList& userIDs) = 0;
    virtual void engineFriendApplicationsRead() = 0;
    virtual void engineFriendsAdded(const QList<ChatFriendInfo>& list) = 0;
    virtual void engineFriendsDeleted(const QStringList& userIDs) = 0;
    virtual void engineGroupInfoChanged(const QString& groupID, const QList<ChatGroupChangeInfo>& changes) = 0;
    virtual void engineMembersEntered(const QString& groupID, const QList<ChatGroupMember>& members) = 0;
    virtual void engineMemberLeft(const QString& groupID, const ChatGroupMember& member) = 0;
    virtual void engineJoinApplicationReceived(
        const QString& groupID, const ChatGroupMember& applicant, const QString& reason)
        = 0;
    // Acceptance and refusal both arrive here, so check `isAgreeJoin` before treating the
    // applicant as admitted.
    virtual void engineApplicationProcessed(
        const QString& groupID, const ChatGroupMember& opUser, bool isAgreeJoin, const QString& reason)
        = 0;
};

} // namespace kolvane::chat
