#pragma once

#include "app_export.h"
#include "platform/chat/ChatConversationListener.h"
#include "platform/chat/ChatConversationPage.h"
#include "platform/chat/ChatCreatedMessage.h"
#include "platform/chat/ChatFriendApplicationList.h"
#include "platform/chat/ChatFriendshipListener.h"
#include "platform/chat/ChatGroupApplication.h"
#include "platform/chat/ChatGroupInfo.h"
#include "platform/chat/ChatGroupListener.h"
#include "platform/chat/ChatHistoryQuery.h"
#include "platform/chat/ChatMessageListener.h"
#include "platform/chat/ChatResult.h"
#include "platform/chat/ChatSdkListener.h"
#include "platform/chat/ChatSelfInfoChange.h"
#include "platform/chat/ChatSendOptions.h"

#include <QCoroTask>

namespace kolvane::chat {

// The chat service's client. Every answer is a ChatResult delivered on the event loop
// after the call has returned; events reach the listeners the same way. Listeners are
// not owned and must be removed before they are destroyed. Implementations: the
// in-process client over ChatEngine; a network client can take its place unchanged.
class APP_EXPORT ChatSdk {
public:
    using None = std::monostate;
    template <class T = None>
    using Answer = QCoro::Task<ChatResult<T>>;

    virtual ~ChatSdk() = default;

    // Session and profile.
    virtual Answer<> initSdk(qint64 appId, ChatSdkListener* listener) = 0;
    virtual Answer<> login(QString userID, QString userSig) = 0;
    virtual Answer<> logout() = 0;
    virtual Answer<QString> getLoginUser() = 0;
    virtual Answer<QList<ChatUserInfo>> getUsersInfo(const QStringList& userIDs) = 0;
    virtual Answer<> setSelfInfo(const ChatSelfInfoChange& change) = 0;
    virtual Answer<QList<ChatUserStatus>> getUserStatus(const QStringList& userIDs) = 0;
    virtual Answer<> subscribeUserStatus(const QStringList& userIDs) = 0;
    virtual Answer<> unsubscribeUserStatus(const QStringList& userIDs) = 0;

    // Conversations; ids are "c2c_" + user id or "group_" + group id.
    virtual Answer<ChatConversationPage> getConversationList(const QString& nextSeq, int count) = 0;
    virtual Answer<ChatConversation> getConversation(const QString& conversationID) = 0;
    virtual Answer<> pinConversation(const QString& conversationID, bool isPinned) = 0;
    virtual Answer<> deleteConversation(const QString& conversationID) = 0;
    // No text removes the draft.
    virtual Answer<> setConversationDraft(QString conversationID, std::optional<QString> draftText) = 0;
    virtual Answer<> markConversationRead(QString conversationID) = 0;
    virtual Answer<int> getTotalUnreadMessageCount() = 0;
    virtual Answer<> clearC2CHistoryMessage(const QString& userID) = 0;
    virtual Answer<> clearGroupHistoryMessage(const QString& groupID) = 0;

    // Messages are made on the device first, then sent by the id the creation gave.
    virtual Answer<ChatCreatedMessage> createTextMessage(const QString& text) = 0;
    // @-text: `atUserList` may hold AtType::AllMembers.
    virtual Answer<ChatCreatedMessage> createTextAtMessage(const QString& text, const QStringList& atUserList) = 0;
    virtual Answer<ChatCreatedMessage> createCustomMessage(
        const QString& data, const QString& desc, const QString& extension)
        = 0;
    virtual Answer<ChatCreatedMessage> createImageMessage(const QString& imagePath) = 0;
    virtual Answer<ChatCreatedMessage> createSoundMessage(const QString& soundPath, int duration) = 0;
    virtual Answer<ChatCreatedMessage> createVideoMessage(
        const QString& videoPath, const QString& type, int duration, const QString& snapshotPath)
        = 0;
    virtual Answer<ChatCreatedMessage> createFileMessage(const QString& filePath, const QString& fileName) = 0;
    virtual Answer<ChatCreatedMessage> createLocationMessage(const QString& desc, double longitude, double latitude) = 0;
    virtual Answer<ChatCreatedMessage> createFaceMessage(int index, const QString& data) = 0;
    virtual Answer<ChatCreatedMessage> createForwardMessage(const QString& msgID) = 0;
    virtual Answer<ChatCreatedMessage> createMergerMessage(
        const QStringList& msgIDs, const QString& title, const QStringList& abstractList)
        = 0;
    virtual Answer<ChatMessage> sendMessage(ChatSendOptions options) = 0;
    virtual Answer<ChatMessage> resendMessage(QString msgID) = 0;
    // Newest first in both directions.
    virtual Answer<QList<ChatMessage>> getHistoryMessageList(ChatHistoryQuery query) = 0;
    // The messages of the query's conversation that this device made and the service has
    // not taken (failed, or still going out), newest first: held on the device, they are
    // there while the service cannot be read.
    virtual Answer<QList<ChatMessage>> getUnsentMessageList(ChatHistoryQuery query) = 0;
    virtual Answer<QList<ChatMessage>> findMessages(const QStringList& msgIDs) = 0;
    // The messages a merged forward carries, oldest first; also for a merged forward seen
    // only inside another one.
    virtual Answer<QList<ChatMessage>> downloadMergerMessage(const QString& msgID) = 0;
    virtual Answer<> revokeMessage(const QString& msgID) = 0;
    virtual Answer<> deleteMessages(QStringList msgIDs) = 0;
    virtual Answer<> sendMessageReadReceipts(const QStringList& msgIDs) = 0;
    virtual Answer<QList<ChatMessageReceipt>> getMessageReadReceipts(const QStringList& msgIDs) = 0;
    virtual Answer<> addMessageReaction(const QString& msgID, const QString& reactionID) = 0;
    virtual Answer<> removeMessageReaction(const QString& msgID, const QString& reactionID) = 0;
    virtual Answer<QList<ChatMessageReactions>> getMessageReactions(const QStringList& msgIDs) = 0;
    // Device-only values: they never reach the service or other devices.
    virtual Answer<> setLocalCustomData(const QString& msgID, const QString& data) = 0;
    virtual Answer<> setLocalCustomInt(const QString& msgID, int value) = 0;

    // Groups.
    virtual Answer<QList<ChatGroupInfo>> getJoinedGroupList() = 0;
    virtual Answer<QList<ChatGroupInfo>> getGroupsInfo(const QStringList& groupIDs) = 0;
    virtual Answer<QList<ChatGroupMember>> getGroupMemberList(const QString& groupID) = 0;
    virtual Answer<QList<ChatGroupMember>> getGroupMembersInfo(const QString& groupID, const QStringList& userIDs) = 0;
    virtual Answer<> joinGroup(const QString& groupID, const QString& message) = 0;
    virtual Answer<QList<ChatGroupApplication>> getGroupApplicationList() = 0;
    virtual Answer<> acceptGroupApplication(const QString& groupID, const QString& fromUser, const QString& reason) = 0;
    virtual Answer<> refuseGroupApplication(const QString& groupID, const QString& fromUser, const QString& reason) = 0;

    // Friendship.
    virtual Answer<QList<ChatFriendInfo>> getFriendList() = 0;
    virtual Answer<ChatFriendApplicationList> getFriendApplicationList() = 0;
    virtual Answer<> addFriend(const QString& userID, const QString& wording) = 0;
    virtual Answer<> acceptFriendApplication(const QString& userID) = 0;
    virtual Answer<> refuseFriendApplication(const QString& userID) = 0;
    virtual Answer<> setFriendApplicationRead() = 0;
    virtual Answer<> deleteFromFriendList(const QStringList& userIDs) = 0;

    virtual void addConversationListener(ChatConversationListener* listener) = 0;
    virtual void removeConversationListener(ChatConversationListener* listener) = 0;
    virtual void addMessageListener(ChatMessageListener* listener) = 0;
    virtual void removeMessageListener(ChatMessageListener* listener) = 0;
    virtual void addGroupListener(ChatGroupListener* listener) = 0;
    virtual void removeGroupListener(ChatGroupListener* listener) = 0;
    virtual void addFriendshipListener(ChatFriendshipListener* listener) = 0;
    virtual void removeFriendshipListener(ChatFriendshipListener* listener) = 0;
};

} // namespace kolvane::chat
