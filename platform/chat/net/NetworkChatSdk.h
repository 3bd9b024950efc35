#pragma once

#include "app_export.h"
#include "platform/chat/ChatSdkClient.h"
#include "platform/chat/net/ChatLocalStore.h"
#include "platform/chat/net/ChatSendsUnderWay.h"
#include "platform/chat/net/ChatWire.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QTimer>
#include <QUrl>

#include <coroutine>
#include <functional>
#include <memory>

class QWebSocket;

namespace kolvane::chat {

struct NetworkChatOptions {
    int connectTimeoutMs = 10000;
    // Counted from the call, so a call that waited behind the sign-in has less left.
    int requestTimeoutMs = 10000;
    // A file's upload is given up when, for this long, no byte of it has left
    // this machine and no byte of its answer has come.
    int transferSilenceMs = 10000;
    int pingIntervalMs = 20000;
    int pongTimeoutMs = 10000;
    // Waits before each reconnect attempt; the last one repeats. Each is varied by
    // up to ±`reconnectJitter` so that many clients do not come back at once.
    QList<int> reconnectDelaysMs = QList<int>({ 1000, 2000, 4000, 8000, 16000, 30000 });
    double reconnectJitter = 0.2;
    // Trusted besides the process's default configuration (which holds `ca_file`).
    QList<QSslCertificate> caCertificates;
    // Where this device's own message values are kept; empty keeps them for this run.
    QString localStorePath;
    // How long a sign-out lets the messages still on their way end first.
    int signOutWaitMs = 5000;
};

// The chat client over a WebSocket to the chat service (TLS verified; plain ws only to
// a loopback address). `login` connects and signs in; calls made meanwhile wait behind
// it. Every call fails with TimedOut when no answer came within the request time-out,
// and with ConnectionLost when the connection drops while it is in flight. After a
// drop, or a first sign-in that could not connect, the client signs in again by
// itself with the signature it holds in memory. After each sign-in it reads the total
// unread and the first conversations again and delivers them as changes, between
// onSyncServerStart and onSyncServerFinish. Being signed in elsewhere, an expired
// signature, a refused sign-in or `logout` end the session for good; `logout` first
// lets the messages still on their way end, for `signOutWaitMs` at most.
//
// The signature never leaves memory except in the sign-in frame. Device-only message
// values (local custom data) stay here: they are never sent, and the service's
// values under those keys are dropped. A message sent from here is kept with them, by
// account, until the service has taken it or it is deleted: one that failed, or was
// still on its way when the session or the run ended, is there again as failed at the
// account's next sign-in; a send belongs to the session it began in, and one whose
// file was still uploading when that session ended is kept so, never sent in the
// next one. A draft is kept the same way until the service has taken it, with the
// time it was left: the newer of it and the service's draft is the conversation's,
// and it is given again after the next sign-in. Paths of local files never leave the device:
// a file travels by an upload ticket (an HTTPS PUT to the address the service gives),
// and the message names the ticket; a forwarded file names the original message instead.
class APP_EXPORT NetworkChatSdk : public ChatSdkClient {
public:
    // Neither answered by the service nor known to it: a call in flight when the
    // connection dropped, or a sign-in that could not reach the service.
    static constexpr int ConnectionLost = 1007;
    // Bigger files are refused before anything is sent.
    static constexpr qint64 MaxFileBytes = qint64(100) * 1024 * 1024;

    explicit NetworkChatSdk(QUrl url, NetworkChatOptions options = {});
    ~NetworkChatSdk() override;

    // wss anywhere, ws only to a loopback host.
    static bool isAcceptableUrl(const QUrl& url);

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
    enum class Phase {
        SignedOut, // never signed in, signed out, or the session ended
        SigningIn, // connecting and signing in; calls wait
        Ready, // signed in; calls go out at once
        Waiting, // connection lost; the next attempt is scheduled; calls wait
    };
    struct Call {
        qint64 id = 0;
        QString op;
        ordered_json args;
        bool sent = false;
        bool answered = false;
        bool done = false;
        int code = 0;
        QString desc;
        ordered_json data;
        std::coroutine_handle<> waiter;
        std::function<void(const Call&)> onDone;
    };
    struct CallAwaiter;
    template <class T> static ChatResult<T> resultOf(const Call& call);

    template <class T> Answer<T> request(QString op, ordered_json args);
    std::shared_ptr<Call> startCall(const QString& op, ordered_json args, std::function<void(const Call&)> onDone = {});
    void send(Call& call);
    void finish(std::shared_ptr<Call> call, int code, const QString& desc, const ordered_json& data = {});
    void failAll(int code, const QString& desc, bool onlySent);

    void beginSignIn();
    void signInFinished(const Call& call);
    void connectionDropped(const QString& reason);
    void scheduleReconnect();
    void closeSocket(bool graceful = true);
    void endSession(int code, const QString& desc);
    // What the client may have missed: the total unread and the first conversations.
    void afterSignIn();
    void ping();

    void onFrame(const QString& text);
    void onEvent(const QString& name, const ordered_json& data);
    Answer<ChatCreatedMessage> createMessage(
        QString operation, ordered_json arguments, std::function<ChatResult<ChatMessage>()> make) override;
    Answer<ChatCreatedMessage> createFromFound(QString operation, ordered_json arguments, QStringList msgIDs,
        std::function<ChatResult<ChatMessage>(QList<ChatMessage>)> make) override;
    ChatResult<QFileInfo> fileToSend(const QString& path) const override;
    Answer<ChatCreatedMessage> createLocal(ChatMessage message);
    Answer<ChatMessage> sendOnce(ChatSendOptions options);
    // Created message `id` as the service took it.
    ChatMessage sent(const QString& id, ChatMessage message);
    // The messages the account left unsent (failed, or still on their way when the
    // session or the run ended), back as failed ones.
    void takeBackUnsent();
    void unsentGone(const QString& id) override;
    // The answer to a send of created message `id` that came after its time-out.
    void lateAnswer(const QString& id, int code, const ordered_json& data);
    // Drafts left here and not taken by the service: given again after each sign-in
    // where the service's own (in `held`, as it gave them) is older.
    std::optional<LeftDraft> leftDraft(const QString& conversationID) const override;
    Answer<> giveDraft(QString conversationID, ChatLocalStore::Draft draft);
    void giveLeftDrafts(const QList<ChatConversation>& held);
    // Keeps a device-only value of a message by `store`, once the client is initialised.
    Answer<> setLocalValue(QString msgID, std::function<void()> store);
    // Asks for a ticket, then puts the file where the ticket says; the ticket's id, or
    // a failure.
    QCoro::Task<ChatResult<QString>> upload(QString id, ChatMessage created);

    // What came from the service, with this device's values put in and the service's
    // values under the same keys (and any local paths) taken out.
    ChatMessage localised(ChatMessage message) const override;
    using ChatSdkClient::localised;
    template <class T> T localisedData(T value) const;

    QUrl m_url;
    NetworkChatOptions m_options;
    QTimer m_reconnectTimer;
    QTimer m_pingTimer;
    QTimer m_pongTimer;
    QTimer m_connectTimer;
    QWebSocket* m_socket = nullptr;
    Phase m_phase = Phase::SignedOut;
    qint64 m_appId = 0;
    QString m_userID;
    QString m_userSig;
    int m_attempt = 0;
    qint64 m_nextId = 1;
    std::shared_ptr<Call> m_signIn;
    // Counts the sessions ended: a send that outlived its session is not sent in another.
    quint64 m_sessionsEnded = 0;
    QMap<qint64, std::shared_ptr<Call>> m_calls;
    // Sends that timed out, by call id: the created message each was for.
    QHash<qint64, QString> m_lateSends;

    // Created forwards of file messages: local id -> the original's message id.
    QHash<QString, QString> m_forwardOf;
    std::unique_ptr<ChatLocalStore> m_localStore;
    ChatSendsUnderWay m_sending;
};

} // namespace kolvane::chat
