#pragma once

#include "app_export.h"
#include "platform/chat/ChatEngine.h"
#include "platform/chat/ChatInjectedFailure.h"
#include "platform/chat/ChatRecordedCall.h"
#include "platform/chat/ChatSdk.h"

#include <QObject>

namespace kolvane::chat {

// The chat client over an in-memory ChatEngine: what tests use, and what the app uses
// until it talks to a chat service. Answers and events are delivered on the event
// loop after the call has returned. Tests can make any operation (by its method name)
// fail with a given code, or never answer, and read back every call made.
class APP_EXPORT InProcessChatSdk : public ChatSdk, private ChatEngineObserver {
public:
    explicit InProcessChatSdk(ChatEngine& engine);
    ~InProcessChatSdk() override;

    // A silenced operation never completes: its awaiting coroutine stays suspended.
    void injectFailure(const QString& operation, const ChatInjectedFailure& failure);
    // The same for the next `times` calls of the operation only.
    void injectFailures(const QString& operation, const ChatInjectedFailure& failure, int times);
    void clearFailures();
    QList<ChatRecordedCall> calls() const { return m_calls; }
    QStringList operations() const;
    void clearCalls() { m_calls.clear(); }

    Answer<> initSdk(qint64 appId, ChatSdkListener* listener) override;
    Answer<> login(const QString& userID, const QString& userSig) override;
    Answer<> logout() override;
    Answer<QString> getLoginUser() override;
    Answer<QList<ChatUserInfo>> getUsersInfo(const QStringList& userIDs) override;
    Answer<> setSelfInfo(const ChatSelfInfoChange& change) override;
    Answer<QList<ChatUserStatus>> getUserStatus(const QStringList& userIDs) override;
    Answer<> subscribeUserStatus(const QStringList& userIDs) override;
    Answer<> unsubscribeUserStatus(const QStringList& userIDs) override;

    Answer<ChatConversationPage> getConversationList(const QString& nextSeq, int count) override;
    Answer<ChatConversation> getConversation(const QString& conversationID) override;
    Answer<> pinConversation(const QString& conversationID, bool isPinned) override;
    Answer<> deleteConversation(const QString& conversationID) override;
    Answer<> setConversationDraft(const QString& conversationID, const std::optional<QString>& draftText) override;
    Answer<> markConversationRead(const QString& conversationID) override;
    Answer<int> getTotalUnreadMessageCount() override;
    Answer<> clearC2CHistoryMessage(const QString& userID) override;
    Answer<> clearGroupHistoryMessage(const QString& groupID) override;

    Answer<ChatCreatedMessage> createTextMessage(const QString& text) override;
    Answer<ChatCreatedMessage> createTextAtMessage(const QString& text, const QStringList& atUserList) override;
    Answer<ChatCreatedMessage> createCustomMessage(
        const QString& data, const QString& desc, const QString& extension) override;
    Answer<ChatCreatedMessage> createImageMessage(const QString& imagePath) override;
    Answer<ChatCreatedMessage> createSoundMessage(const QString& soundPath, int duration) override;
    Answer<ChatCreatedMessage> createVideoMessage(
        const QString& videoPath, const QString& type, int duration, const QString& snapshotPath) override;
    Answer<ChatCreatedMessage> createFileMessage(const QString& filePath, const QString& fileName) override;
    Answer<ChatCreatedMessage> createLocationMessage(const QString& desc, double longitude, double latitude) override;
    Answer<ChatCreatedMessage> createFaceMessage(int index, const QString& data) override;
    Answer<ChatCreatedMessage> createForwardMessage(const QString& msgID) override;
    Answer<ChatCreatedMessage> createMergerMessage(
        const QStringList& msgIDs, const QString& title, const QStringList& abstractList) override;
    Answer<ChatMessage> sendMessage(const ChatSendOptions& options) override;
    Answer<ChatMessage> resendMessage(const QString& msgID) override;
    Answer<QList<ChatMessage>> getHistoryMessageList(const ChatHistoryQuery& query) override;
    Answer<QList<ChatMessage>> findMessages(const QStringList& msgIDs) override;
    Answer<QList<ChatMessage>> downloadMergerMessage(const QString& msgID) override;
    Answer<> revokeMessage(const QString& msgID) override;
    Answer<> deleteMessages(const QStringList& msgIDs) override;
    Answer<> sendMessageReadReceipts(const QStringList& msgIDs) override;
    Answer<QList<ChatMessageReceipt>> getMessageReadReceipts(const QStringList& msgIDs) override;
    Answer<> addMessageReaction(const QString& msgID, const QString& reactionID) override;
    Answer<> removeMessageReaction(const QString& msgID, const QString& reactionID) override;
    Answer<QList<ChatMessageReactions>> getMessageReactions(const QStringList& msgIDs) override;
    Answer<> setLocalCustomData(const QString& msgID, const QString& data) override;
    Answer<> setLocalCustomInt(const QString& msgID, int value) override;

    Answer<QList<ChatGroupInfo>> getJoinedGroupList() override;
    Answer<QList<ChatGroupInfo>> getGroupsInfo(const QStringList& groupIDs) override;
    Answer<QList<ChatGroupMember>> getGroupMemberList(const QString& groupID) override;
    Answer<QList<ChatGroupMember>> getGroupMembersInfo(const QString& groupID, const QStringList& userIDs) override;
    Answer<> joinGroup(const QString& groupID, const QString& message) override;
    Answer<QList<ChatGroupApplication>> getGroupApplicationList() override;
    Answer<> acceptGroupApplication(const QString& groupID, const QString& fromUser, const QString& reason) override;
    Answer<> refuseGroupApplication(const QString& groupID, const QString& fromUser, const QString& reason) override;

    Answer<QList<ChatFriendInfo>> getFriendList() override;
    Answer<ChatFriendApplicationList> getFriendApplicationList() override;
    Answer<> addFriend(const QString& userID, const QString& wording) override;
    Answer<> acceptFriendApplication(const QString& userID) override;
    Answer<> refuseFriendApplication(const QString& userID) override;
    Answer<> setFriendApplicationRead() override;
    Answer<> deleteFromFriendList(const QStringList& userIDs) override;

    void addConversationListener(ChatConversationListener* listener) override;
    void removeConversationListener(ChatConversationListener* listener) override;
    void addMessageListener(ChatMessageListener* listener) override;
    void removeMessageListener(ChatMessageListener* listener) override;
    void addGroupListener(ChatGroupListener* listener) override;
    void removeGroupListener(ChatGroupListener* listener) override;
    void addFriendshipListener(ChatFriendshipListener* listener) override;
    void removeFriendshipListener(ChatFriendshipListener* listener) override;

private:
    template <class T>
    Answer<T> answer(QString operation, ordered_json arguments, std::function<ChatResult<T>()> work);
    Answer<ChatCreatedMessage> create(QString operation, ordered_json arguments, std::function<ChatResult<ChatMessage>()> make);
    void post(std::function<void()> event);
    ChatEngineObserver* observer() { return this; }
    ChatMessage localised(ChatMessage message) const;
    QList<ChatMessage> localised(QList<ChatMessage> messages) const;
    ChatConversation localised(ChatConversation conversation) const;
    QList<ChatConversation> localised(QList<ChatConversation> conversations) const;

    void engineKickedOffline() override;
    void engineSignatureExpired() override;
    void engineSelfInfoUpdated(const ChatUserInfo& info) override;
    void engineUserStatusChanged(const QList<ChatUserStatus>& statuses) override;
    void engineNewMessage(const ChatMessage& message) override;
    void engineMessageRevoked(const QString& msgID) override;
    void engineC2CReadReceipt(const QList<ChatMessageReceipt>& receipts) override;
    void engineGroupReadReceipts(const QList<ChatMessageReceipt>& receipts) override;
    void engineReactionsChanged(const QList<ChatMessageReactions>& changes) override;
    void engineConversationsChanged(const QList<ChatConversation>& added, const QList<ChatConversation>& changed) override;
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

    ChatEngine& m_engine;
    // Owns the delivery timers: once it is gone, nothing more is delivered.
    QObject m_context;
    bool m_initialised = false;
    ChatSdkListener* m_sdkListener = nullptr;
    QList<ChatConversationListener*> m_conversationListeners;
    QList<ChatMessageListener*> m_messageListeners;
    QList<ChatGroupListener*> m_groupListeners;
    QList<ChatFriendshipListener*> m_friendshipListeners;
    QHash<QString, ChatInjectedFailure> m_failures;
    QHash<QString, int> m_failuresLeft;
    QList<ChatRecordedCall> m_calls;
    // Messages made here and not yet sent successfully, by local id, with their last send options.
    QHash<QString, ChatMessage> m_created;
    QHash<QString, ChatSendOptions> m_sendOptions;
    QHash<QString, QString> m_localData;
    QHash<QString, int> m_localInt;
    qint64 m_nextLocalId = 1;
};

} // namespace kolvane::chat
