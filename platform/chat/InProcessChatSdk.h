/*
 * Puts a ChatEngine living in the same process behind the ChatSdkClient interface, so callers
 * await an Answer as they would from any other client. Requests go inwards: answer() takes an
 * operation's name, its arguments and the work to do, which is also what the failure tables and
 * the call record are keyed on or filled with. Events go outwards: the engine reports to
 * observer(), and EngineEvents turns that into a named event with JSON data in sendEvent().
 * Injected failures, recorded calls and local message data belong to one client, while the engine
 * is only referenced.
 */
#pragma once

#include "app_export.h"
#include "platform/chat/ChatEngine.h"
#include "platform/chat/ChatInjectedFailure.h"
#include "platform/chat/ChatRecordedCall.h"
#include "platform/chat/ChatSdkClient.h"
#include "platform/chat/net/ChatWireEventWriter.h"

namespace kolvane::chat {

// The chat client over an in-memory ChatEngine: what tests use, and what the app uses
// until it talks to a chat service. Answers and events are delivered on the event
// loop after the call has returned. Tests can make any operation (by its method name)
// fail with a given code, or never answer, and read back every call made.
class APP_EXPORT InProcessChatSdk : public ChatSdkClient {
public:
    // The engine is kept by reference and not owned, so it must outlive this client.
    explicit InProcessChatSdk(ChatEngine& engine);
    ~InProcessChatSdk() override;

    // A silenced operation never completes: its awaiting coroutine stays suspended.
    void injectFailure(const QString& operation, const ChatInjectedFailure& failure);
    // The same for the next `times` calls of the operation only.
    void injectFailures(const QString& operation, const ChatInjectedFailure& failure, int times);
    void clearFailures();
    // Returns the list by value, so what a test holds does not change when further calls are
    // recorded or clearCalls() runs.
    QList<ChatRecordedCall> calls() const { return m_calls; }
    QStringList operations() const;
    // Forgets the record only: injected failures and their remaining counts stay in force.
    void clearCalls() { m_calls.clear(); }

    Answer<> initSdk(qint64 appId, ChatSdkListener* listener) override;
    Answer<> login(QString userID, QString userSig) override;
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
    // The optional lets a caller pass no draft at all as something distinct from an empty text.
    Answer<> setConversationDraft(QString conversationID, std::optional<QString> draftText) override;
    Answer<> markConversationRead(QString conversationID) override;
    Answer<int> getTotalUnreadMessageCount() override;
    Answer<> clearC2CHistoryMessage(const QString& userID) override;
    Answer<> clearGroupHistoryMessage(const QString& groupID) override;

    Answer<ChatMessage> sendMessage(ChatSendOptions options) override;
    Answer<ChatMessage> resendMessage(QString msgID) override;
    Answer<QList<ChatMessage>> getHistoryMessageList(ChatHistoryQuery query) override;
    Answer<QList<ChatMessage>> findMessages(const QStringList& msgIDs) override;
    Answer<QList<ChatMessage>> downloadMergerMessage(const QString& msgID) override;
    Answer<> revokeMessage(const QString& msgID) override;
    Answer<> deleteMessages(QStringList msgIDs) override;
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

private:
    // The work is handed over as a std::function, so its captures must be copyable and must stay
    // valid until it has run. It returns a ChatResult, which lets it report a failure by code
    // instead of throwing.
    template <class T> Answer<T> answer(QString operation, ordered_json arguments, std::function<ChatResult<T>()> work);
    Answer<ChatCreatedMessage> createMessage(
        QString operation, ordered_json arguments, std::function<ChatResult<ChatMessage>()> make) override;
    // Unlike in createMessage(), make is given a list of messages to build the new one from, and
    // can still refuse by returning a failed result.
    Answer<ChatCreatedMessage> createFromFound(QString operation, ordered_json arguments, QStringList msgIDs,
        std::function<ChatResult<ChatMessage>(QList<ChatMessage>)> make) override;
    ChatResult<QFileInfo> fileToSend(const QString& path) const override;
    // Declaring this override alone would hide the base's other overloads of the name; the
    // using-declaration below keeps them callable from here.
    ChatMessage localised(ChatMessage message) const override;
    using ChatSdkClient::localised;

    // The engine's events, in the form the chat service sends them, passed on later.
    struct EngineEvents : ChatWireEventWriter {
        // Runs while the outer client is still being constructed, as m_events is initialised with
        // *this. It may only store the reference: the members declared after m_events do not exist
        // yet.
        explicit EngineEvents(InProcessChatSdk& sdk)
            : sdk(sdk)
        {
        }
        // Both arguments are references good for this call only, so passing the event on later
        // needs copies of them.
        void sendEvent(const QString& name, const ordered_json& data) override;
        InProcessChatSdk& sdk;
    };
    // Points into this object, so whoever keeps the pointer must drop it before the client is
    // destroyed.
    ChatEngineObserver* observer() { return &m_events; }

    ChatEngine& m_engine;
    EngineEvents m_events { *this };
    // Keyed by operation name. A QHash holds one value per key, so an operation has at most one
    // failure set at a time.
    QHash<QString, ChatInjectedFailure> m_failures;
    // QHash::value() gives 0 for a missing key, so a 0 alone does not tell an absent entry from a
    // count that has run down.
    QHash<QString, int> m_failuresLeft;
    QList<ChatRecordedCall> m_calls;
    // Text and number are held in separate maps, so a message can have one without the other. Both
    // are gone when the client is.
    QHash<QString, QString> m_localData;
    QHash<QString, int> m_localInt;
    // Counted per client from 1, so two clients on one engine can reach the same number.
    qint64 m_nextLocalId = 1;
};

} // namespace kolvane::chat
