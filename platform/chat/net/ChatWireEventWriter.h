#pragma once

#include "app_export.h"
#include "platform/chat/ChatEngineObserver.h"
#include "platform/chat/net/ChatWire.h"

namespace kolvane::chat {

// The service's side of the events: each engine callback becomes one event frame,
// handed to `sendEvent`. The in-process client takes the engine's events the same way,
// so that one reading of the frames serves both clients. The engine calls these from
// inside its operations, so `sendEvent` must only queue the frame, never call back
// into the engine.
class APP_EXPORT ChatWireEventWriter : public ChatEngineObserver {
public:
    void engineKickedOffline() override;
    void engineSignatureExpired() override;
    void engineSelfInfoUpdated(const ChatUserInfo& info) override;
    void engineUserStatusChanged(const QList<ChatUserStatus>& statuses) override;
    void engineNewMessage(const ChatMessage& message) override;
    void engineMessageRevoked(const QString& msgID) override;
    void engineC2CReadReceipt(const QList<ChatMessageReceipt>& receipts) override;
    void engineGroupReadReceipts(const QList<ChatMessageReceipt>& receipts) override;
    void engineReactionsChanged(const QList<ChatMessageReactions>& changes) override;
    void engineConversationsChanged(
        const QList<ChatConversation>& added, const QList<ChatConversation>& changed) override;
    void engineConversationsDeleted(const QStringList& conversationIDs) override;
    void engineTotalUnreadChanged(int count) override;
    void engineFriendApplicationsAdded(const QList<ChatFriendApplication>& list) override;
    void engineFriendApplicationsDeleted(const QStringList& userIDs) override;
    void engineFriendApplicationsRead() override;
    void engineFriendsAdded(const QList<ChatFriendInfo>& list) override;
    void engineFriendsDeleted(const QStringList& userIDs) override;
    void engineGroupInfoChanged(const QString& groupID, const QList<ChatGroupChangeInfo>& changes) override;
    void engineMembersEntered(const QString& groupID, const QList<ChatGroupMember>& members) override;
    void engineMemberLeft(const QString& groupID, const ChatGroupMember& member) override;
    void engineJoinApplicationReceived(
        const QString& groupID, const ChatGroupMember& applicant, const QString& reason) override;
    void engineApplicationProcessed(
        const QString& groupID, const ChatGroupMember& opUser, bool isAgreeJoin, const QString& reason) override;

protected:
    virtual void sendEvent(const QString& name, const ordered_json& data) = 0;
};

} // namespace kolvane::chat
