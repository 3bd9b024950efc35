#pragma once

#include "app_export.h"
#include "platform/chat/ChatConversationPage.h"
#include "platform/chat/ChatEngineObserver.h"
#include "platform/chat/ChatFriendApplicationList.h"
#include "platform/chat/ChatGroupApplication.h"
#include "platform/chat/ChatGroupInfo.h"
#include "platform/chat/ChatHistoryQuery.h"
#include "platform/chat/ChatResult.h"
#include "platform/chat/ChatSelfInfoChange.h"
#include "platform/chat/ChatSendOptions.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <variant>
#include <vector>

namespace kolvane::chat {

// The chat service's behaviour, in memory: users and their signatures, sessions,
// friends, groups, per-user conversations and messages with rising sequence numbers.
// Synchronous; every client operation names the calling client, which must hold a
// live session. The in-process client and the loopback chat service both run on it.
class APP_EXPORT ChatEngine {
public:
    using None = std::monostate;
    template <class T = None> using Result = ChatResult<T>;
    // Milliseconds since the epoch.
    using Clock = std::function<qint64()>;

    // A sender may recall a message for this long after sending it.
    static constexpr qint64 RecallWindowSeconds = 120;
    // Sorts pinned conversations above all others.
    static constexpr qint64 PinnedOrderBase = qint64(1) << 40;

    ChatEngine();
    ChatEngine(const ChatEngine&) = delete;
    ChatEngine& operator=(const ChatEngine&) = delete;

    void setClock(Clock clock);
    qint64 nowMs() const;
    // Signatures are checked against this key; without one, every sign-in is refused.
    void setSignatureKey(const QByteArray& key);

    // The service's own side (no session needed).
    void addUser(const ChatUserInfo& user);
    Result<> createGroup(const ChatGroupInfo& info, const QStringList& memberIDs);
    Result<> updateGroupProfile(const QString& groupID, const QString& groupName, const QString& faceUrl);
    bool isSignedIn(const QString& userID) const;
    // Ends the sessions whose signature has expired, telling their clients.
    void checkExpiries();

    // Sessions. A second sign-in of the same user ends the first session.
    Result<> login(ChatEngineObserver* client, const QString& userID, const QString& userSig);
    Result<> logout(ChatEngineObserver* client);
    Result<QString> loginUser(ChatEngineObserver* client);
    Result<QList<ChatUserInfo>> usersInfo(ChatEngineObserver* client, const QStringList& userIDs);
    Result<> setSelfInfo(ChatEngineObserver* client, const ChatSelfInfoChange& change);
    Result<QList<ChatUserStatus>> userStatus(ChatEngineObserver* client, const QStringList& userIDs);
    Result<> subscribeUserStatus(ChatEngineObserver* client, const QStringList& userIDs, bool subscribe);

    Result<ChatConversationPage> conversationList(ChatEngineObserver* client, const QString& nextSeq, int count);
    Result<ChatConversation> conversation(ChatEngineObserver* client, const QString& conversationID);
    Result<> pinConversation(ChatEngineObserver* client, const QString& conversationID, bool isPinned);
    Result<> deleteConversation(ChatEngineObserver* client, const QString& conversationID);
    Result<> setDraft(ChatEngineObserver* client, const QString& conversationID, const std::optional<QString>& text);
    Result<> markRead(ChatEngineObserver* client, const QString& conversationID);
    Result<int> totalUnread(ChatEngineObserver* client);
    Result<> clearHistory(ChatEngineObserver* client, const QString& conversationID);

    // `message` carries the element and the local id; the engine gives msgID, seq and time.
    Result<ChatMessage> send(ChatEngineObserver* client, ChatMessage message, const ChatSendOptions& options);
    Result<QList<ChatMessage>> history(ChatEngineObserver* client, const ChatHistoryQuery& query);
    Result<QList<ChatMessage>> findMessages(ChatEngineObserver* client, const QStringList& msgIDs);
    // The messages a merged forward carries, as they were when it was sent. The client
    // must see the merged forward, in a conversation or inside another merged forward.
    Result<QList<ChatMessage>> mergedMessages(ChatEngineObserver* client, const QString& msgID);
    // A message the client may forward: one it can see, as above, and not recalled.
    Result<ChatMessage> forwardSource(ChatEngineObserver* client, const QString& msgID);
    Result<> revoke(ChatEngineObserver* client, const QString& msgID);
    Result<> deleteMessages(ChatEngineObserver* client, const QStringList& msgIDs);
    Result<> sendReadReceipts(ChatEngineObserver* client, const QStringList& msgIDs);
    Result<QList<ChatMessageReceipt>> readReceipts(ChatEngineObserver* client, const QStringList& msgIDs);
    Result<> react(ChatEngineObserver* client, const QString& msgID, const QString& reactionID, bool add);
    Result<QList<ChatMessageReactions>> reactions(ChatEngineObserver* client, const QStringList& msgIDs);

    Result<QList<ChatGroupInfo>> joinedGroups(ChatEngineObserver* client);
    Result<QList<ChatGroupInfo>> groupsInfo(ChatEngineObserver* client, const QStringList& groupIDs);
    Result<QList<ChatGroupMember>> groupMembers(
        ChatEngineObserver* client, const QString& groupID, const QStringList& onlyUserIDs = {});
    Result<> joinGroup(ChatEngineObserver* client, const QString& groupID, const QString& message);
    Result<QList<ChatGroupApplication>> groupApplications(ChatEngineObserver* client);
    Result<> handleGroupApplication(ChatEngineObserver* client, const QString& groupID, const QString& fromUser,
        const QString& reason, bool accept);

    Result<QList<ChatFriendInfo>> friends(ChatEngineObserver* client);
    Result<ChatFriendApplicationList> friendApplications(ChatEngineObserver* client);
    Result<> addFriend(ChatEngineObserver* client, const QString& userID, const QString& wording);
    Result<> handleFriendApplication(ChatEngineObserver* client, const QString& userID, bool accept);
    Result<> setFriendApplicationsRead(ChatEngineObserver* client);
    Result<> deleteFriends(ChatEngineObserver* client, const QStringList& userIDs);

private:
    struct Session {
        ChatEngineObserver* client = nullptr;
        QString userID;
        qint64 expiresAt = 0;
    };
    struct StoredMessage {
        ChatMessage message;
        QString thread;
        std::vector<std::pair<QString, QStringList>> reactions;
        QSet<QString> readers;
        // Of a merged forward: the forwarded messages as they were when it was sent.
        QList<ChatMessage> merged;
    };
    struct Thread {
        QStringList msgIDs;
        qint64 lastSeq = 0;
    };
    struct ConversationState {
        int type = 0;
        QString peer;
        bool listed = false;
        bool pinned = false;
        std::optional<QString> draft;
        std::optional<qint64> draftTimestamp;
        int unread = 0;
        int recvOpt = 0;
        qint64 activity = 0;
        qint64 clearedSeq = 0;
        qint64 readSeq = 0;
        QSet<QString> deleted;
        QList<ChatGroupAtInfo> atInfos;
    };
    struct Member {
        QString userID;
        int role = 0;
        QString nameCard;
        qint64 joinTime = 0;
    };
    struct Group {
        ChatGroupInfo info;
        QList<Member> members;
        QList<ChatGroupApplication> applications;
    };

    qint64 nowSeconds() const { return nowMs() / 1000; }
    Result<QString> whoIs(ChatEngineObserver* client);
    // `work` on behalf of the client's user; a client without a live session gets why not.
    template <class T, class Work> Result<T> signedIn(ChatEngineObserver* client, Work work);
    ChatEngineObserver* clientOf(const QString& userID) const;
    QString threadOf(int type, const QString& a, const QString& b) const;
    bool parseConversation(const QString& conversationID, int* type, QString* peer) const;
    ConversationState& stateOf(const QString& user, int type, const QString& peer);
    const Member* memberOf(const Group& group, const QString& userID) const;
    // The group, when the user is one of its members; otherwise why not.
    Result<const Group*> groupOfMember(const QString& groupID, const QString& userID) const;
    // `work` on the caller's state of a conversation it may open.
    template <class Work> Result<> inConversation(ChatEngineObserver* client, const QString& conversationID, Work work);
    ChatUserInfo profileOf(const QString& userID) const;
    ChatGroupMember memberRecord(const Group& group, const Member& member) const;
    ChatMessage viewOf(const StoredMessage& stored, const QString& viewer) const;
    bool visibleTo(const StoredMessage& stored, const QString& viewer) const;
    // The stored message, when it exists and the viewer may see it in a conversation of theirs.
    const StoredMessage* visibleMessage(const QString& viewer, const QString& msgID) const;
    // What `make` gives of each of the messages the caller may see; the others are left out.
    template <class Record, class Make>
    Result<QList<Record>> visibleRecords(ChatEngineObserver* client, const QStringList& msgIDs, Make make);
    // The message as the viewer may see it: in a conversation of theirs, or inside a
    // merged forward they can reach (nested at most MaxMergedDepth deep).
    std::optional<ChatMessage> reachable(const QString& viewer, const QString& msgID) const;
    static constexpr int MaxMergedDepth = 32;
    std::optional<ChatMessage> lastVisible(const QString& viewer, const ConversationState& state) const;
    ChatConversation recordOf(const QString& viewer, const ConversationState& state) const;
    QList<ConversationState*> listedConversations(const QString& viewer);
    int unreadTotal(const QString& viewer) const;
    // Tells the user's client of changed conversations and, when it moved, the total unread.
    void announce(const QString& user, const QList<ConversationState*>& added, const QList<ConversationState*>& changed,
        int totalBefore);
    // The same for one conversation, new to the user's list or changed in it.
    void announceOne(const QString& user, ConversationState& state, bool added, int totalBefore);
    QStringList participants(const StoredMessage& stored) const;
    ChatMessageReactions reactionsRecord(const StoredMessage& stored, const QString& viewer) const;
    ChatMessageReceipt groupReceipt(const StoredMessage& stored) const;
    void setStatus(const QString& userID, int statusType);

    Clock m_clock;
    QByteArray m_signatureKey;
    QList<Session> m_sessions;
    QHash<QString, ChatUserInfo> m_users;
    QSet<QString> m_everSignedIn;
    QHash<QString, QSet<QString>> m_statusSubscribers;
    QHash<QString, QStringList> m_friends;
    QHash<QString, QList<ChatFriendApplication>> m_friendApplications;
    QHash<QString, int> m_unreadFriendApplications;
    QHash<QString, Group> m_groups;
    QHash<QString, StoredMessage> m_messages;
    QHash<QString, Thread> m_threads;
    // Message id -> the merged forwards that carry it.
    QHash<QString, QStringList> m_mergedInto;
    QHash<QString, QHash<QString, ConversationState>> m_conversations;
    qint64 m_nextMessage = 1;
    qint64 m_activity = 0;
};

} // namespace kolvane::chat
