#pragma once

#include "app_export.h"
#include "platform/chat/ChatSdk.h"
#include "platform/chat/ChatTypes.h"

#include <QFileInfo>
#include <QHash>
#include <QObject>
#include <QTimer>

#include <coroutine>
#include <functional>

namespace kolvane::chat {

// What every chat client does the same way, whatever carries its calls: it keeps the
// listeners and hands them the service's events on a later turn of the event loop, it
// builds the messages the create operations make, and it holds those messages until
// they are sent.
class APP_EXPORT ChatSdkClient : public ChatSdk {
public:
    ~ChatSdkClient() override;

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

    Answer<QList<ChatMessage>> getUnsentMessageList(ChatHistoryQuery query) override;

    void addConversationListener(ChatConversationListener* listener) override;
    void removeConversationListener(ChatConversationListener* listener) override;
    void addMessageListener(ChatMessageListener* listener) override;
    void removeMessageListener(ChatMessageListener* listener) override;
    void addGroupListener(ChatGroupListener* listener) override;
    void removeGroupListener(ChatGroupListener* listener) override;
    void addFriendshipListener(ChatFriendshipListener* listener) override;
    void removeFriendshipListener(ChatFriendshipListener* listener) override;

protected:
    // Resumes the awaiting coroutine on a later turn of the event loop, so an answer
    // never arrives before the call that asked for it has returned.
    struct NextTurn {
        QObject* context;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) const
        {
            QTimer::singleShot(0, context, [handle] { handle.resume(); });
        }
        void await_resume() const noexcept { }
    };
    NextTurn nextTurn() { return NextTurn { &m_context }; }

    static ordered_json text(const QString& value) { return value.toStdString(); }
    static ordered_json texts(const QStringList& values) { return ChatJson::toValue(values); }
    static QString fileUrl(const QString& path);
    template <class T> static ChatResult<T> notInitialised()
    {
        return ChatResult<T>::failure(ChatCode::NotInitialised, QStringLiteral("chat client not initialised"));
    }

    // Makes a message on this device from the record `make` builds; `arguments` name
    // the call the way the service would be asked. A client decides when `make` runs.
    virtual Answer<ChatCreatedMessage> createMessage(
        QString operation, ordered_json arguments, std::function<ChatResult<ChatMessage>()> make)
        = 0;
    // The same from the messages the caller may see among `msgIDs`, found the client's way.
    virtual Answer<ChatCreatedMessage> createFromFound(QString operation, ordered_json arguments, QStringList msgIDs,
        std::function<ChatResult<ChatMessage>(QList<ChatMessage>)> make)
        = 0;
    // The local file a message is to carry, or why it cannot carry it.
    virtual ChatResult<QFileInfo> fileToSend(const QString& path) const = 0;

    // The message as this device shows it: with its device-only values.
    virtual ChatMessage localised(ChatMessage message) const = 0;
    QList<ChatMessage> localised(QList<ChatMessage> messages) const;
    // With this device's unsent message as the last one when it is the newer, and
    // the newest draft: one left here after the service's wins over it, and one
    // older than an unsent message is not shown over that message.
    ChatConversation localised(ChatConversation conversation) const;
    QList<ChatConversation> localised(QList<ChatConversation> conversations) const;

    // A message sent from here that the service has not taken (it failed, or is still
    // going out) stays with its conversation until it is sent or deleted, as a
    // conversation keeps what its user wrote: the history pages and the
    // conversation records carry it where it belongs.
    // One the page shows the service has taken after all (its answer was lost) is
    // no longer unsent.
    QList<ChatMessage> withUnsent(const ChatHistoryQuery& query, QList<ChatMessage> page);
    // The send of created message `id` has ended without the service taking it.
    void sendFailed(const QString& id);
    // The send of created message `id` has ended with the service's message.
    void sendSucceeded(const QString& id);
    // Forgets the unsent messages among `msgIDs`; gives the others, which the service knows.
    QStringList forgetUnsent(const QStringList& msgIDs);
    // Forgets them all here, as at a sign-out; where a client keeps them for the account, they stay there.
    void forgetAllUnsent();
    // A draft left here that the service has not taken (none: emptied), with when
    // it was left, in seconds since the epoch. A client that keeps none has none.
    struct LeftDraft {
        std::optional<QString> text;
        qint64 leftAt = 0;
    };
    virtual std::optional<LeftDraft> leftDraft(const QString& conversationID) const
    {
        Q_UNUSED(conversationID);
        return std::nullopt;
    }
    // Unsent message `id` is gone: sent after all, or deleted. A client that keeps
    // the unsent messages beyond the session lets it go.
    virtual void unsentGone(const QString& id) { Q_UNUSED(id); }
    // Tells the conversation listeners of the conversation as this device now shows it.
    void announceConversation(const QString& conversationID);
    // The service has marked the conversation read: the record kept of it has nothing unread.
    void conversationRead(const QString& conversationID);
    static QString conversationOf(const ChatSendOptions& options);

    void post(std::function<void()> event);
    // Later, and only while there is a connection listener.
    void postToSdkListener(std::function<void(ChatSdkListener*)> call);
    // What hands one event, named and shaped as the service sends it, to the listeners.
    // Its data is read now (throws ChatJsonError where it cannot be read); the listeners
    // are the ones registered when it runs.
    std::function<void()> eventDelivery(const QString& name, const ordered_json& data) const;

    // Walks the listeners registered when the event is delivered. A listener may
    // remove itself or others from inside its callback: the walk goes over a copy
    // and skips whoever has been removed meanwhile, so nobody removed is called.
    template <class Listener, class Call> static void deliver(const QList<Listener*>& listeners, Call call)
    {
        const QList<Listener*> snapshot = listeners;
        for (Listener* listener : snapshot) {
            if (listeners.contains(listener))
                call(listener);
        }
    }

    // Owns the delivery timers: once it is gone, nothing more is delivered.
    QObject m_context;
    bool m_initialised = false;
    ChatSdkListener* m_sdkListener = nullptr;
    QList<ChatConversationListener*> m_conversationListeners;
    QList<ChatMessageListener*> m_messageListeners;
    QList<ChatGroupListener*> m_groupListeners;
    QList<ChatFriendshipListener*> m_friendshipListeners;
    // Messages made here and not yet sent successfully, by local id, with their last send options.
    QHash<QString, ChatMessage> m_created;
    QHash<QString, ChatSendOptions> m_sendOptions;
    // The conversations as the service last described them, by id.
    mutable QHash<QString, ChatConversation> m_seenConversations;

private:
    static ChatMessage unsentRecord(ChatMessage message, const ChatSendOptions& options);
    std::function<void()> toSdkListener(std::function<void(ChatSdkListener*)> call) const;
    template <class Listener, class Call>
    static std::function<void()> toListeners(const QList<Listener*>& listeners, Call call);
};

} // namespace kolvane::chat
