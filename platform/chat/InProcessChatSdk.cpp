/*
 * Serves the chat client's calls from a ChatEngine in the same process. The operations go through
 * answer(), which records the call, picks up an injected failure, waits for a later event loop
 * turn and then runs the given work on the engine. The engine tells this client by observer(), and
 * its events come back through EngineEvents::sendEvent(), again on a later turn. initSdk() has to
 * succeed before other calls are made; otherwise they answer NotInitialised. Created messages wait
 * in m_created between a create operation and the send that takes them.
 */
#include "platform/chat/InProcessChatSdk.h"

#include "platform/chat/ChatTypes.h"

#include <QFileInfo>

#include <coroutine>

namespace kolvane::chat {

namespace {
// Suspends without keeping the coroutine handle, so nothing here resumes the waiting coroutine.
// answer() uses it to play a service that never replies.
struct NoAnswer {
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<>) const noexcept { }
    void await_resume() const noexcept { }
};
} // namespace

InProcessChatSdk::InProcessChatSdk(ChatEngine& engine)
    : m_engine(engine)
{
}

// Goes to the engine directly instead of through answer(), as an object being destroyed cannot
// wait for a later turn. The engine must still exist here.
InProcessChatSdk::~InProcessChatSdk() { m_engine.logout(observer()); }

void InProcessChatSdk::injectFailure(const QString& operation, const ChatInjectedFailure& failure)
{
    // With no count in m_failuresLeft, answer() applies the failure to each call of the operation
    // until clearFailures().
    m_failures.insert(operation, failure);
}

// Fails the next `times` calls and then lets the operation work again. With 2, the first call
// lowers the count to 1, the second lowers it to 0, removes both entries and still fails, and the
// third gets through. A count of zero or less changes nothing, so a failure injected before stays.
void InProcessChatSdk::injectFailures(const QString& operation, const ChatInjectedFailure& failure, int times)
{
    if (times <= 0)
        return;
    m_failures.insert(operation, failure);
    m_failuresLeft.insert(operation, times);
}

void InProcessChatSdk::clearFailures()
{
    m_failures.clear();
    m_failuresLeft.clear();
}

QStringList InProcessChatSdk::operations() const
{
    QStringList names;
    for (const auto& call : m_calls)
        names.append(call.operation);
    return names;
}

// Takes its parameters by value because they have to live in the coroutine frame across the wait,
// when the caller's own objects may be gone. `work` runs after the wait, so what it captures needs
// the same care. The outcome is decided in a fixed order: injected failure, missing
// initialisation, then the result of `work`.
template <class T>
ChatSdk::Answer<T> InProcessChatSdk::answer(
    QString operation, ordered_json arguments, std::function<ChatResult<T>()> work)
{
    m_calls.append(ChatRecordedCall { operation, std::move(arguments) });
    const auto injected = m_failures.constFind(operation);
    // Copied out of the hash, because the entry may be removed just below or by clearFailures()
    // during the wait.
    const std::optional<ChatInjectedFailure> failure
        = injected == m_failures.constEnd() ? std::nullopt : std::optional(*injected);
    // contains() comes first since operator[] would insert a zero count for a failure that has
    // none, and the decrement would then end it at once.
    if (failure && m_failuresLeft.contains(operation) && --m_failuresLeft[operation] <= 0) {
        m_failuresLeft.remove(operation);
        m_failures.remove(operation);
    }
    // Judged before the wait: a call that gets here while initSdk() is pending fails even if that
    // has finished by the time this one resumes. initSdk itself is let through because its work
    // sets the flag.
    const bool ready = m_initialised || operation == QLatin1String("initSdk");
    co_await nextTurn();
    if (failure) {
        // A silent failure leaves the caller waiting, so code after its co_await does not run.
        if (failure->silent) {
            NoAnswer never;
            co_await never;
        }
        co_return ChatResult<T>::failure(failure->code, failure->desc);
    }
    if (!ready)
        co_return notInitialised<T>();
    co_return work();
}

// Values are kept under the service's msgID where the message has one and under the local id
// otherwise. A stored value wins even when it is empty or zero, as contains() decides: a stored 0
// replaces a localCustomInt of 5.
ChatMessage InProcessChatSdk::localised(ChatMessage message) const
{
    const auto key = message.msgID.isEmpty() ? message.id : message.msgID;
    if (m_localData.contains(key))
        message.localCustomData = m_localData.value(key);
    if (m_localInt.contains(key))
        message.localCustomInt = m_localInt.value(key);
    return message;
}

ChatResult<QFileInfo> InProcessChatSdk::fileToSend(const QString& path) const
{
    const QFileInfo file(path);
    // isFile() is false for a directory as well as for a missing path, so both are refused.
    if (!file.isFile())
        return ChatResult<QFileInfo>::failure(ChatCode::InvalidParameter, QStringLiteral("file not found"));
    return ChatResult<QFileInfo>::success(file);
}

void InProcessChatSdk::EngineEvents::sendEvent(const QString& name, const ordered_json& data)
{
    // Name and data are copied into the event, as the engine's references may end with this call.
    // eventDelivery() is called inside the event, so the data is read on that later turn and a
    // ChatJsonError would surface there, not in the engine.
    sdk.post([this, name, data] { sdk.eventDelivery(name, data)(); });
}

// ---- session -------------------------------------------------------------------

ChatSdk::Answer<> InProcessChatSdk::initSdk(qint64 appId, ChatSdkListener* listener)
{
    return answer<None>(QStringLiteral("initSdk"), { { "appId", appId } }, [this, appId, listener] {
        if (appId <= 0)
            return ChatResult<>::failure(ChatCode::InvalidParameter, QStringLiteral("app id is invalid"));
        // Set only once the app id has passed, so a refused call leaves an earlier initialisation
        // and its listener as they were.
        m_initialised = true;
        m_sdkListener = listener;
        return ChatResult<>::success();
    });
}

ChatSdk::Answer<> InProcessChatSdk::login(QString userID, QString userSig)
{
    // The signature is a secret: the recorder keeps only whether one was given.
    return answer<None>(QStringLiteral("login"), { { "userID", text(userID) }, { "hasUserSig", !userSig.isEmpty() } },
        [this, userID, userSig] {
            if (m_sdkListener)
                postToSdkListener([](auto* l) { l->onConnecting(); });
            auto result = m_engine.login(observer(), userID, userSig);
            // A refused login posts no success event; the caller learns of it from the returned
            // result.
            if (result.ok())
                postToSdkListener([](auto* l) { l->onConnectSuccess(); });
            return result;
        });
}

ChatSdk::Answer<> InProcessChatSdk::logout()
{
    return answer<None>(QStringLiteral("logout"), ordered_json::object(), [this] {
        // Runs before the engine is asked and whatever it answers, so unsent messages are gone
        // even if the logout is refused. An injected failure keeps this work from running and
        // leaves them in place.
        forgetAllUnsent();
        return m_engine.logout(observer());
    });
}

ChatSdk::Answer<QString> InProcessChatSdk::getLoginUser()
{
    return answer<QString>(
        QStringLiteral("getLoginUser"), ordered_json::object(), [this] { return m_engine.loginUser(observer()); });
}

ChatSdk::Answer<QList<ChatUserInfo>> InProcessChatSdk::getUsersInfo(const QStringList& userIDs)
{
    // The ids are captured by value: the reference parameter may be gone when the work runs.
    return answer<QList<ChatUserInfo>>(QStringLiteral("getUsersInfo"), { { "userIDs", texts(userIDs) } },
        [this, userIDs] { return m_engine.usersInfo(observer(), userIDs); });
}

ChatSdk::Answer<> InProcessChatSdk::setSelfInfo(const ChatSelfInfoChange& change)
{
    return answer<None>(QStringLiteral("setSelfInfo"), change.toJson(),
        [this, change] { return m_engine.setSelfInfo(observer(), change); });
}

ChatSdk::Answer<QList<ChatUserStatus>> InProcessChatSdk::getUserStatus(const QStringList& userIDs)
{
    return answer<QList<ChatUserStatus>>(QStringLiteral("getUserStatus"), { { "userIDs", texts(userIDs) } },
        [this, userIDs] { return m_engine.userStatus(observer(), userIDs); });
}

ChatSdk::Answer<> InProcessChatSdk::subscribeUserStatus(const QStringList& userIDs)
{
    // Subscribing and unsubscribing are one engine call; the last argument tells them apart.
    return answer<None>(QStringLiteral("subscribeUserStatus"), { { "userIDs", texts(userIDs) } },
        [this, userIDs] { return m_engine.subscribeUserStatus(observer(), userIDs, true); });
}

ChatSdk::Answer<> InProcessChatSdk::unsubscribeUserStatus(const QStringList& userIDs)
{
    return answer<None>(QStringLiteral("unsubscribeUserStatus"), { { "userIDs", texts(userIDs) } },
        [this, userIDs] { return m_engine.subscribeUserStatus(observer(), userIDs, false); });
}

// ---- conversations -------------------------------------------------------------

ChatSdk::Answer<ChatConversationPage> InProcessChatSdk::getConversationList(const QString& nextSeq, int count)
{
    return answer<ChatConversationPage>(QStringLiteral("getConversationList"),
        { { "nextSeq", text(nextSeq) }, { "count", count } }, [this, nextSeq, count] {
            auto result = m_engine.conversationList(observer(), nextSeq, count);
            // Unsent messages and device-only values live in this client, so the engine's page is
            // completed here. ok() is not asked first, so localised() has to accept the data of a
            // failed result too.
            result.data.conversationList = localised(result.data.conversationList);
            return result;
        });
}

ChatSdk::Answer<ChatConversation> InProcessChatSdk::getConversation(const QString& conversationID)
{
    return answer<ChatConversation>(
        QStringLiteral("getConversation"), { { "conversationID", text(conversationID) } }, [this, conversationID] {
            auto result = m_engine.conversation(observer(), conversationID);
            result.data = localised(result.data);
            return result;
        });
}

ChatSdk::Answer<> InProcessChatSdk::pinConversation(const QString& conversationID, bool isPinned)
{
    return answer<None>(QStringLiteral("pinConversation"),
        { { "conversationID", text(conversationID) }, { "isPinned", isPinned } },
        [this, conversationID, isPinned] { return m_engine.pinConversation(observer(), conversationID, isPinned); });
}

ChatSdk::Answer<> InProcessChatSdk::deleteConversation(const QString& conversationID)
{
    return answer<None>(QStringLiteral("deleteConversation"), { { "conversationID", text(conversationID) } },
        [this, conversationID] { return m_engine.deleteConversation(observer(), conversationID); });
}

ChatSdk::Answer<> InProcessChatSdk::setConversationDraft(QString conversationID, std::optional<QString> draftText)
{
    ordered_json arguments { { "conversationID", text(conversationID) } };
    // No draft is recorded as JSON null, which keeps it apart from an empty text.
    arguments["draftText"] = draftText ? text(*draftText) : ordered_json();
    return answer<None>(QStringLiteral("setConversationDraft"), arguments,
        [this, conversationID, draftText] { return m_engine.setDraft(observer(), conversationID, draftText); });
}

ChatSdk::Answer<> InProcessChatSdk::markConversationRead(QString conversationID)
{
    return answer<None>(QStringLiteral("markConversationRead"), { { "conversationID", text(conversationID) } },
        [this, conversationID] {
            auto marked = m_engine.markRead(observer(), conversationID);
            // The kept record loses its unread messages only after the engine agreed; otherwise
            // this device could show a conversation as read that the engine still counts as
            // unread.
            if (marked.ok())
                conversationRead(conversationID);
            return marked;
        });
}

ChatSdk::Answer<int> InProcessChatSdk::getTotalUnreadMessageCount()
{
    return answer<int>(QStringLiteral("getTotalUnreadMessageCount"), ordered_json::object(),
        [this] { return m_engine.totalUnread(observer()); });
}

ChatSdk::Answer<> InProcessChatSdk::clearC2CHistoryMessage(const QString& userID)
{
    // The engine clears by conversation id, which is the user id behind a prefix: user u1 becomes
    // c2c_u1, as group g1 becomes group_g1 in clearGroupHistoryMessage().
    return answer<None>(QStringLiteral("clearC2CHistoryMessage"), { { "userID", text(userID) } },
        [this, userID] { return m_engine.clearHistory(observer(), QStringLiteral("c2c_") + userID); });
}

ChatSdk::Answer<> InProcessChatSdk::clearGroupHistoryMessage(const QString& groupID)
{
    return answer<None>(QStringLiteral("clearGroupHistoryMessage"), { { "groupID", text(groupID) } },
        [this, groupID] { return m_engine.clearHistory(observer(), QStringLiteral("group_") + groupID); });
}

// ---- messages ------------------------------------------------------------------

ChatSdk::Answer<ChatCreatedMessage> InProcessChatSdk::createMessage(
    QString operation, ordered_json arguments, std::function<ChatResult<ChatMessage>()> make)
{
    // `make` runs inside the work, so it is skipped after an injected failure or without
    // initialisation. The values set after it override whatever it put there.
    return answer<ChatCreatedMessage>(std::move(operation), std::move(arguments), [this, make] {
        auto made = make();
        // Left before an id is taken, so a failed attempt uses up no local number and stores
        // nothing.
        if (!made.ok())
            return ChatResult<ChatCreatedMessage>::failureOf(made);
        auto message = made.data;
        // With m_nextLocalId at 7 the id is local-7 and the next message gets 8. The id has to be
        // unique because m_created and m_sendOptions are keyed by it.
        message.id = QStringLiteral("local-%1").arg(m_nextLocalId++);
        message.status = MessageStatus::Sending;
        message.isSelf = true;
        // Message times are in seconds, the engine's clock in milliseconds: 12345 becomes 12.
        message.timestamp = m_engine.nowMs() / 1000;
        message.sender = m_engine.loginUser(observer()).data;
        m_created.insert(message.id, message);
        return ChatResult<ChatCreatedMessage>::success(ChatCreatedMessage { message.id, message });
    });
}

ChatSdk::Answer<ChatCreatedMessage> InProcessChatSdk::createFromFound(QString operation, ordered_json arguments,
    QStringList msgIDs, std::function<ChatResult<ChatMessage>(QList<ChatMessage>)> make)
{
    // The search is wrapped in the `make` given to createMessage(), so it too waits for the later
    // turn, and a failed search ends the operation before an id is taken.
    return createMessage(std::move(operation), std::move(arguments), [this, msgIDs, make] {
        const auto found = m_engine.findMessages(observer(), msgIDs);
        if (!found.ok())
            return ChatResult<ChatMessage>::failureOf(found);
        return make(found.data);
    });
}

ChatSdk::Answer<ChatMessage> InProcessChatSdk::sendMessage(ChatSendOptions sendOptions)
{
    const ChatSendOptions options = sendOptions;
    auto arguments = options.toJson();
    const auto created = m_created.constFind(options.id);
    if (created != m_created.constEnd()) {
        // Stored before the outcome is known, because resendMessage() needs the options after a
        // failure. An unknown id stores nothing but still goes on to answer(), so the call is
        // recorded and then refused.
        m_sendOptions.insert(options.id, options);
        // Files would be uploaded first; here they are at hand at once.
        if (created->elemType >= ElemType::Image && created->elemType <= ElemType::File) {
            // Reached for ElemType 3 to 6, which are Image, Sound, Video and File; Text (1) and
            // Location (7) get no progress event. The id is copied because the event runs later,
            // when the entry behind `created` may be gone.
            const auto id = options.id;
            // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
            post([this, id] {
                deliver(m_messageListeners, [&](auto* listener) { listener->onSendMessageProgress(id, 100); });
            });
        }
    }
    // Named, not temporaries of the awaited expression: g++ 12 mishandles those.
    const QString operation = QStringLiteral("sendMessage");
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
    std::function<ChatResult<ChatMessage>()> work = [this, options] {
        // Looked up again, as the message may have been deleted or sent during the wait and the
        // iterator found before it would be stale.
        const auto created = m_created.constFind(options.id);
        if (created == m_created.constEnd())
            return ChatResult<ChatMessage>::failure(
                ChatCode::InvalidParameter, QStringLiteral("no such created message"));
        auto result = m_engine.send(observer(), *created, options);
        if (result.ok()) {
            // The message stops being unsent here; `created` must not be used after this, since
            // its entry may be gone.
            sendSucceeded(options.id);
            // Kept under the service's msgID, which localised() looks for first, and stored before
            // that call so that the answer carries it. Empty data is not stored, so it replaces
            // nothing.
            if (!options.localCustomData.isEmpty())
                m_localData.insert(result.data.msgID, options.localCustomData);
            result.data = localised(result.data);
        }
        return result;
    };
    auto sending = answer<ChatMessage>(operation, arguments, std::move(work));
    auto result = co_await std::move(sending);
    // Checked here and not in the work, because an injected failure or missing initialisation ends
    // the call without running the work. After a silent failure this line is not reached and the
    // message stays as still going out.
    if (!result.ok())
        sendFailed(options.id);
    co_return result;
}

ChatSdk::Answer<ChatMessage> InProcessChatSdk::resendMessage(QString localID)
{
    const QString msgID = localID;
    // A message that never reached the service has only its local id.
    ordered_json arguments = ordered_json::object();
    arguments["msgID"] = text(msgID);
    const QString operation = QStringLiteral("resendMessage");
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
    std::function<ChatResult<ChatMessage>()> work = [this, msgID] {
        const auto options = m_sendOptions.constFind(msgID);
        // Both entries are needed: a message that was created but never passed to sendMessage()
        // has no options, so nothing says where it goes.
        if (!m_created.contains(msgID) || options == m_sendOptions.constEnd())
            return ChatResult<ChatMessage>::failure(
                ChatCode::NoSuchMessage, QStringLiteral("no failed message to resend"));
        // The options of the last send are reused as they were, so the message goes to the same
        // receiver or group.
        const auto sendOptions = *options;
        auto result = m_engine.send(observer(), m_created.value(msgID), sendOptions);
        if (result.ok()) {
            sendSucceeded(msgID);
            result.data = localised(result.data);
        }
        return result;
    };
    auto sending = answer<ChatMessage>(operation, arguments, std::move(work));
    auto result = co_await std::move(sending);
    if (!result.ok())
        sendFailed(msgID);
    co_return result;
}

ChatSdk::Answer<QList<ChatMessage>> InProcessChatSdk::getHistoryMessageList(ChatHistoryQuery query)
{
    return answer<QList<ChatMessage>>(QStringLiteral("getHistoryMessageList"), query.toJson(), [this, query] {
        auto result = m_engine.history(observer(), query);
        // Unsent messages join only a page that was read successfully. The engine's messages get
        // their device-only values first, and withUnsent() then works on that page.
        if (result.ok())
            result.data = withUnsent(query, localised(result.data));
        return result;
    });
}

ChatSdk::Answer<QList<ChatMessage>> InProcessChatSdk::findMessages(const QStringList& msgIDs)
{
    return answer<QList<ChatMessage>>(QStringLiteral("findMessages"), { { "msgIDs", texts(msgIDs) } }, [this, msgIDs] {
        auto result = m_engine.findMessages(observer(), msgIDs);
        result.data = localised(result.data);
        return result;
    });
}

ChatSdk::Answer<QList<ChatMessage>> InProcessChatSdk::downloadMergerMessage(const QString& msgID)
{
    return answer<QList<ChatMessage>>(
        QStringLiteral("downloadMergerMessage"), { { "msgID", text(msgID) } }, [this, msgID] {
            auto result = m_engine.mergedMessages(observer(), msgID);
            result.data = localised(result.data);
            return result;
        });
}

ChatSdk::Answer<> InProcessChatSdk::revokeMessage(const QString& msgID)
{
    return answer<None>(QStringLiteral("revokeMessage"), { { "msgID", text(msgID) } },
        [this, msgID] { return m_engine.revoke(observer(), msgID); });
}

ChatSdk::Answer<> InProcessChatSdk::deleteMessages(QStringList msgIDs)
{
    return answer<None>(QStringLiteral("deleteMessages"), { { "msgIDs", texts(msgIDs) } }, [this, msgIDs] {
        // What never reached the service goes from this device alone.
        const QStringList known = forgetUnsent(msgIDs);
        // With local-3 and m9 asked for and local-3 unsent, m9 alone goes to the engine, and
        // local-3 stays forgotten even if the engine refuses. If nothing is left the call succeeds
        // without the engine, which also holds for an empty list.
        if (known.isEmpty())
            return ChatResult<>::success();
        return m_engine.deleteMessages(observer(), known);
    });
}

ChatSdk::Answer<> InProcessChatSdk::sendMessageReadReceipts(const QStringList& msgIDs)
{
    return answer<None>(QStringLiteral("sendMessageReadReceipts"), { { "msgIDs", texts(msgIDs) } },
        [this, msgIDs] { return m_engine.sendReadReceipts(observer(), msgIDs); });
}

ChatSdk::Answer<QList<ChatMessageReceipt>> InProcessChatSdk::getMessageReadReceipts(const QStringList& msgIDs)
{
    return answer<QList<ChatMessageReceipt>>(QStringLiteral("getMessageReadReceipts"), { { "msgIDs", texts(msgIDs) } },
        [this, msgIDs] { return m_engine.readReceipts(observer(), msgIDs); });
}

ChatSdk::Answer<> InProcessChatSdk::addMessageReaction(const QString& msgID, const QString& reactionID)
{
    // Adding and removing share react(); true adds, false removes.
    return answer<None>(QStringLiteral("addMessageReaction"),
        { { "msgID", text(msgID) }, { "reactionID", text(reactionID) } },
        [this, msgID, reactionID] { return m_engine.react(observer(), msgID, reactionID, true); });
}

ChatSdk::Answer<> InProcessChatSdk::removeMessageReaction(const QString& msgID, const QString& reactionID)
{
    return answer<None>(QStringLiteral("removeMessageReaction"),
        { { "msgID", text(msgID) }, { "reactionID", text(reactionID) } },
        [this, msgID, reactionID] { return m_engine.react(observer(), msgID, reactionID, false); });
}

ChatSdk::Answer<QList<ChatMessageReactions>> InProcessChatSdk::getMessageReactions(const QStringList& msgIDs)
{
    return answer<QList<ChatMessageReactions>>(QStringLiteral("getMessageReactions"), { { "msgIDs", texts(msgIDs) } },
        [this, msgIDs] { return m_engine.reactions(observer(), msgIDs); });
}

ChatSdk::Answer<> InProcessChatSdk::setLocalCustomData(const QString& msgID, const QString& data)
{
    return answer<None>(QStringLiteral("setLocalCustomData"), { { "msgID", text(msgID) }, { "data", text(data) } },
        [this, msgID, data] {
            // An empty id would be the key localised() uses for a message with neither msgID nor
            // id.
            if (msgID.isEmpty())
                return ChatResult<>::failure(ChatCode::InvalidParameter, QStringLiteral("message id is empty"));
            // Held in this client alone: the engine is not told, and an id it does not know is
            // accepted.
            m_localData.insert(msgID, data);
            return ChatResult<>::success();
        });
}

ChatSdk::Answer<> InProcessChatSdk::setLocalCustomInt(const QString& msgID, int value)
{
    return answer<None>(
        QStringLiteral("setLocalCustomInt"), { { "msgID", text(msgID) }, { "value", value } }, [this, msgID, value] {
            if (msgID.isEmpty())
                return ChatResult<>::failure(ChatCode::InvalidParameter, QStringLiteral("message id is empty"));
            m_localInt.insert(msgID, value);
            return ChatResult<>::success();
        });
}

// ---- groups and friends --------------------------------------------------------

ChatSdk::Answer<QList<ChatGroupInfo>> InProcessChatSdk::getJoinedGroupList()
{
    return answer<QList<ChatGroupInfo>>(QStringLiteral("getJoinedGroupList"), ordered_json::object(),
        [this] { return m_engine.joinedGroups(observer()); });
}

ChatSdk::Answer<QList<ChatGroupInfo>> InProcessChatSdk::getGroupsInfo(const QStringList& groupIDs)
{
    return answer<QList<ChatGroupInfo>>(QStringLiteral("getGroupsInfo"), { { "groupIDs", texts(groupIDs) } },
        [this, groupIDs] { return m_engine.groupsInfo(observer(), groupIDs); });
}

ChatSdk::Answer<QList<ChatGroupMember>> InProcessChatSdk::getGroupMemberList(const QString& groupID)
{
    return answer<QList<ChatGroupMember>>(QStringLiteral("getGroupMemberList"), { { "groupID", text(groupID) } },
        [this, groupID] { return m_engine.groupMembers(observer(), groupID); });
}

ChatSdk::Answer<QList<ChatGroupMember>> InProcessChatSdk::getGroupMembersInfo(
    const QString& groupID, const QStringList& userIDs)
{
    return answer<QList<ChatGroupMember>>(QStringLiteral("getGroupMembersInfo"),
        { { "groupID", text(groupID) }, { "userIDs", texts(userIDs) } }, [this, groupID, userIDs] {
            // An empty choice means no members, not the whole group as in getGroupMemberList(), so
            // it is answered here. The engine is not asked, and an unknown group goes unnoticed.
            if (userIDs.isEmpty())
                return ChatResult<QList<ChatGroupMember>>::success({});
            return m_engine.groupMembers(observer(), groupID, userIDs);
        });
}

ChatSdk::Answer<> InProcessChatSdk::joinGroup(const QString& groupID, const QString& message)
{
    return answer<None>(QStringLiteral("joinGroup"), { { "groupID", text(groupID) }, { "message", text(message) } },
        [this, groupID, message] { return m_engine.joinGroup(observer(), groupID, message); });
}

ChatSdk::Answer<QList<ChatGroupApplication>> InProcessChatSdk::getGroupApplicationList()
{
    return answer<QList<ChatGroupApplication>>(QStringLiteral("getGroupApplicationList"), ordered_json::object(),
        [this] { return m_engine.groupApplications(observer()); });
}

ChatSdk::Answer<> InProcessChatSdk::acceptGroupApplication(
    const QString& groupID, const QString& fromUser, const QString& reason)
{
    return answer<None>(QStringLiteral("acceptGroupApplication"),
        { { "groupID", text(groupID) }, { "fromUser", text(fromUser) }, { "reason", text(reason) } },
        [this, groupID, fromUser, reason] {
            // Accepting and refusing share this engine call; the last argument is true here and
            // false in refuseGroupApplication().
            return m_engine.handleGroupApplication(observer(), groupID, fromUser, reason, true);
        });
}

ChatSdk::Answer<> InProcessChatSdk::refuseGroupApplication(
    const QString& groupID, const QString& fromUser, const QString& reason)
{
    return answer<None>(QStringLiteral("refuseGroupApplication"),
        { { "groupID", text(groupID) }, { "fromUser", text(fromUser) }, { "reason", text(reason) } },
        [this, groupID, fromUser, reason] {
            return m_engine.handleGroupApplication(observer(), groupID, fromUser, reason, false);
        });
}

ChatSdk::Answer<QList<ChatFriendInfo>> InProcessChatSdk::getFriendList()
{
    return answer<QList<ChatFriendInfo>>(
        QStringLiteral("getFriendList"), ordered_json::object(), [this] { return m_engine.friends(observer()); });
}

ChatSdk::Answer<ChatFriendApplicationList> InProcessChatSdk::getFriendApplicationList()
{
    return answer<ChatFriendApplicationList>(QStringLiteral("getFriendApplicationList"), ordered_json::object(),
        [this] { return m_engine.friendApplications(observer()); });
}

ChatSdk::Answer<> InProcessChatSdk::addFriend(const QString& userID, const QString& wording)
{
    return answer<None>(QStringLiteral("addFriend"), { { "userID", text(userID) }, { "wording", text(wording) } },
        [this, userID, wording] { return m_engine.addFriend(observer(), userID, wording); });
}

ChatSdk::Answer<> InProcessChatSdk::acceptFriendApplication(const QString& userID)
{
    // The application is named by its user alone, and true accepts it; refuseFriendApplication()
    // makes the same call with false.
    return answer<None>(QStringLiteral("acceptFriendApplication"), { { "userID", text(userID) } },
        [this, userID] { return m_engine.handleFriendApplication(observer(), userID, true); });
}

ChatSdk::Answer<> InProcessChatSdk::refuseFriendApplication(const QString& userID)
{
    return answer<None>(QStringLiteral("refuseFriendApplication"), { { "userID", text(userID) } },
        [this, userID] { return m_engine.handleFriendApplication(observer(), userID, false); });
}

ChatSdk::Answer<> InProcessChatSdk::setFriendApplicationRead()
{
    return answer<None>(QStringLiteral("setFriendApplicationRead"), ordered_json::object(),
        [this] { return m_engine.setFriendApplicationsRead(observer()); });
}

ChatSdk::Answer<> InProcessChatSdk::deleteFromFriendList(const QStringList& userIDs)
{
    // The list goes to the engine in one call, so there is one result for it as a whole and none
    // per user.
    return answer<None>(QStringLiteral("deleteFromFriendList"), { { "userIDs", texts(userIDs) } },
        [this, userIDs] { return m_engine.deleteFriends(observer(), userIDs); });
}

} // namespace kolvane::chat
