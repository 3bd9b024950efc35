/*
 * Builds outgoing messages on the device, keeps those the service has not taken visible in
 * conversations and history, and turns named service events into listener calls. A created message
 * sits in m_created under its id and its destination in m_sendOptions; it is shown as unsent while
 * both hold it. localised() and withUnsent() lay these messages over what the service says.
 * m_seenConversations keeps the conversation records given to localised(), so that a local change
 * can be announced without asking the service again; a conversation that never passed through
 * there is not announced. Announcements go through post() and reach listeners on a later turn.
 */
#include "platform/chat/ChatSdkClient.h"

#include "platform/chat/net/ChatWire.h"

#include <QDebug>
#include <QImageReader>
#include <QSet>
#include <QUrl>

#include <algorithm>
#include <limits>

namespace kolvane::chat {

namespace {
// Reads one required field of an event. Data that is not an object ends in the same failure as a
// missing key, since find() then gives end(). ChatJson::fail must not return, because the iterator
// is dereferenced right after it.
template <class T> T eventField(const ordered_json& data, const char* key)
{
    const auto it = data.find(key);
    if (it == data.end())
        ChatJson::fail(key, "present");
    return ChatJson::fromValue<T>(*it, key);
}

// Adding the same listener twice leaves one entry, so it hears an event once and a single removal
// is enough.
template <class Listener> void addListener(QList<Listener*>& listeners, Listener* listener)
{
    if (!listeners.contains(listener))
        listeners.append(listener);
}

// What a forward of the message found carries.
ChatResult<ChatMessage> forwardRecord(const QList<ChatMessage>& found)
{
    if (found.isEmpty())
        return ChatResult<ChatMessage>::failure(ChatCode::NoSuchMessage, QStringLiteral("no such message"));
    const auto& original = found.first();
    // Starts from a blank record: the original's ids, sender, time, status and custom data stay
    // behind, and the forward gets only the content copied below.
    ChatMessage m;
    m.elemType = original.elemType;
    m.textElem = original.textElem;
    m.customElem = original.customElem;
    m.locationElem = original.locationElem;
    m.faceElem = original.faceElem;
    m.mergerElem = original.mergerElem;
    // A file's element is shown while it is sent; the service may make it anew from the original.
    m.imageElem = original.imageElem;
    m.soundElem = original.soundElem;
    m.videoElem = original.videoElem;
    m.fileElem = original.fileElem;
    return ChatResult<ChatMessage>::success(m);
}

// What a merged forward of the messages found carries: all of them, or it is not made.
ChatResult<ChatMessage> mergerRecord(
    const QStringList& msgIDs, const QString& title, const QStringList& abstractList, const QList<ChatMessage>& found)
{
    // Compares counts only: three ids asked for and two messages found gives NoSuchMessage rather
    // than a merged forward with a gap. An empty request is refused as well, as its counts of 0
    // and 0 would otherwise match.
    if (msgIDs.isEmpty() || found.size() != msgIDs.size())
        return ChatResult<ChatMessage>::failure(ChatCode::NoSuchMessage, QStringLiteral("no such message"));
    ChatMessage m;
    m.elemType = ElemType::Merger;
    // The element carries the ids, not the message bodies; the messages found serve only for the
    // count check above.
    m.mergerElem = ChatMergerElem { false, title, abstractList, msgIDs };
    return ChatResult<ChatMessage>::success(m);
}
} // namespace

ChatSdkClient::~ChatSdkClient() = default;

QString ChatSdkClient::fileUrl(const QString& path) { return QUrl::fromLocalFile(path).toString(); }

// Runs the event from the event loop, after the present call has unwound. With m_context as the
// timer's context, events still waiting when it is destroyed are dropped, which keeps lambdas that
// captured this from running on a dead client.
void ChatSdkClient::post(std::function<void()> event) { QTimer::singleShot(0, &m_context, std::move(event)); }

// ---- messages made here --------------------------------------------------------

ChatSdk::Answer<ChatCreatedMessage> ChatSdkClient::createTextMessage(const QString& value)
{
    // The create methods share this shape: the operation's name, its arguments as JSON, and a
    // builder that returns the record or a failure. The builder captures copies, so it stays valid
    // even when run after the caller's references are gone.
    return createMessage(QStringLiteral("createTextMessage"), { { "text", text(value) } }, [value] {
        ChatMessage m;
        m.elemType = ElemType::Text;
        m.textElem = ChatTextElem { value };
        return ChatResult<ChatMessage>::success(m);
    });
}

ChatSdk::Answer<ChatCreatedMessage> ChatSdkClient::createTextAtMessage(
    const QString& value, const QStringList& atUserList)
{
    return createMessage(QStringLiteral("createTextAtMessage"),
        { { "text", text(value) }, { "atUserList", texts(atUserList) } }, [value, atUserList] {
            ChatMessage m;
            m.elemType = ElemType::Text;
            m.textElem = ChatTextElem { value };
            // The mentioned users travel beside the text; the text itself is left as the caller
            // wrote it.
            m.groupAtUserList = atUserList;
            return ChatResult<ChatMessage>::success(m);
        });
}

ChatSdk::Answer<ChatCreatedMessage> ChatSdkClient::createCustomMessage(
    const QString& data, const QString& desc, const QString& extension)
{
    return createMessage(QStringLiteral("createCustomMessage"),
        { { "data", text(data) }, { "desc", text(desc) }, { "extension", text(extension) } }, [data, desc, extension] {
            ChatMessage m;
            m.elemType = ElemType::Custom;
            m.customElem = ChatCustomElem { data, desc, extension };
            return ChatResult<ChatMessage>::success(m);
        });
}

ChatSdk::Answer<ChatCreatedMessage> ChatSdkClient::createImageMessage(const QString& imagePath)
{
    return createMessage(QStringLiteral("createImageMessage"), { { "imagePath", text(imagePath) } }, [this, imagePath] {
        const auto file = fileToSend(imagePath);
        // A path that fileToSend refuses ends the creation here. failureOf carries its code and
        // description over, because the two results hold different data types.
        if (!file.ok())
            return ChatResult<ChatMessage>::failureOf(file);
        // Asks for the image's dimensions without loading the picture itself. An image the reader
        // cannot make out gives an invalid size, -1 by -1, and the message is still made.
        const auto size = QImageReader(imagePath).size();
        ChatMessage m;
        m.elemType = ElemType::Image;
        m.imageElem = ChatImageElem { imagePath,
            { ChatImage { {}, 0, file.data.size(), size.width(), size.height(), fileUrl(imagePath) } } };
        return ChatResult<ChatMessage>::success(m);
    });
}

ChatSdk::Answer<ChatCreatedMessage> ChatSdkClient::createSoundMessage(const QString& soundPath, int duration)
{
    return createMessage(QStringLiteral("createSoundMessage"),
        { { "soundPath", text(soundPath) }, { "duration", duration } }, [this, soundPath, duration] {
            const auto file = fileToSend(soundPath);
            if (!file.ok())
                return ChatResult<ChatMessage>::failureOf(file);
            ChatMessage m;
            m.elemType = ElemType::Sound;
            m.soundElem = ChatSoundElem { soundPath, {}, file.data.size(), duration, fileUrl(soundPath) };
            return ChatResult<ChatMessage>::success(m);
        });
}

ChatSdk::Answer<ChatCreatedMessage> ChatSdkClient::createVideoMessage(
    const QString& videoPath, const QString& type, int duration, const QString& snapshotPath)
{
    return createMessage(QStringLiteral("createVideoMessage"),
        { { "videoPath", text(videoPath) }, { "type", text(type) }, { "duration", duration },
            { "snapshotPath", text(snapshotPath) } },
        [this, videoPath, type, duration, snapshotPath] {
            // The video must pass fileToSend, but the snapshot is not put through it: an absent or
            // unreadable one leaves its width and height at -1 and does not stop the message.
            const auto file = fileToSend(videoPath);
            if (!file.ok())
                return ChatResult<ChatMessage>::failureOf(file);
            // The snapshot is shown on this device only; the service keeps the video alone.
            const auto snapshot = QImageReader(snapshotPath).size();
            ChatMessage m;
            m.elemType = ElemType::Video;
            m.videoElem = ChatVideoElem { videoPath, type, file.data.size(), duration, fileUrl(videoPath), snapshotPath,
                snapshot.width(), snapshot.height(), snapshotPath.isEmpty() ? QString() : fileUrl(snapshotPath) };
            return ChatResult<ChatMessage>::success(m);
        });
}

ChatSdk::Answer<ChatCreatedMessage> ChatSdkClient::createFileMessage(const QString& filePath, const QString& fileName)
{
    return createMessage(QStringLiteral("createFileMessage"),
        { { "filePath", text(filePath) }, { "fileName", text(fileName) } }, [this, filePath, fileName] {
            const auto file = fileToSend(filePath);
            if (!file.ok())
                return ChatResult<ChatMessage>::failureOf(file);
            ChatMessage m;
            m.elemType = ElemType::File;
            m.fileElem = ChatFileElem { filePath, fileName, {}, fileUrl(filePath), file.data.size() };
            return ChatResult<ChatMessage>::success(m);
        });
}

ChatSdk::Answer<ChatCreatedMessage> ChatSdkClient::createLocationMessage(
    const QString& desc, double longitude, double latitude)
{
    return createMessage(QStringLiteral("createLocationMessage"),
        { { "desc", text(desc) }, { "longitude", longitude }, { "latitude", latitude } }, [desc, longitude, latitude] {
            ChatMessage m;
            m.elemType = ElemType::Location;
            m.locationElem = ChatLocationElem { desc, longitude, latitude };
            return ChatResult<ChatMessage>::success(m);
        });
}

ChatSdk::Answer<ChatCreatedMessage> ChatSdkClient::createFaceMessage(int index, const QString& data)
{
    return createMessage(
        QStringLiteral("createFaceMessage"), { { "index", index }, { "data", text(data) } }, [index, data] {
            ChatMessage m;
            m.elemType = ElemType::Face;
            m.faceElem = ChatFaceElem { index, data };
            return ChatResult<ChatMessage>::success(m);
        });
}

ChatSdk::Answer<ChatCreatedMessage> ChatSdkClient::createForwardMessage(const QString& msgID)
{
    // The original has to be looked up before it can be copied, so this goes through
    // createFromFound, which hands the messages found to forwardRecord; an empty result becomes
    // the failure there.
    return createFromFound(
        QStringLiteral("createForwardMessage"), { { "msgID", text(msgID) } }, QStringList(msgID), &forwardRecord);
}

ChatSdk::Answer<ChatCreatedMessage> ChatSdkClient::createMergerMessage(
    const QStringList& msgIDs, const QString& title, const QStringList& abstractList)
{
    // The requested ids are captured as well as passed on, since mergerRecord compares them with
    // the messages found.
    return createFromFound(QStringLiteral("createMergerMessage"),
        { { "msgIDs", texts(msgIDs) }, { "title", text(title) }, { "abstractList", texts(abstractList) } }, msgIDs,
        [msgIDs, title, abstractList](
            const QList<ChatMessage>& found) { return mergerRecord(msgIDs, title, abstractList, found); });
}

// ---- device-only values --------------------------------------------------------

QList<ChatMessage> ChatSdkClient::localised(QList<ChatMessage> messages) const
{
    for (auto& message : messages)
        message = localised(message);
    return messages;
}

// Turns the service's record into what this device shows, in a fixed order: local values, newest
// unsent message, draft left here, then the draft dropped if an unsent message is newer. It also
// remembers the record, so it has a side effect although it is const.
ChatConversation ChatSdkClient::localised(ChatConversation conversation) const
{
    if (conversation.lastMessage)
        conversation.lastMessage = localised(*conversation.lastMessage);
    // Stored before unsent messages and the local draft are laid over it. Stored later, an unsent
    // message would stay in the record and still show as the last one after it was sent or
    // deleted.
    if (!conversation.conversationID.isEmpty())
        m_seenConversations.insert(conversation.conversationID, conversation);
    // Points into m_created, so that map must not change before the last use of newest below.
    const ChatMessage* newest = nullptr;
    for (auto it = m_sendOptions.cbegin(); it != m_sendOptions.cend(); ++it) {
        const auto created = m_created.constFind(it.key());
        if (created == m_created.cend() || conversationOf(*it) != conversation.conversationID)
            continue;
        if (!newest || created->timestamp >= newest->timestamp)
            newest = &*created;
    }
    // A tie goes to the unsent message: with the service's last message at 100 and an unsent one
    // at 100, the unsent one is shown. The destination and custom data come from its send options.
    if (newest && (!conversation.lastMessage || newest->timestamp >= conversation.lastMessage->timestamp))
        conversation.lastMessage = unsentRecord(*newest, m_sendOptions.value(newest->id));
    const std::optional<LeftDraft> left = leftDraft(conversation.conversationID);
    // The draft left on this device wins when it is at least as recent as the service's. With a
    // service draft at 50 and one left here at 60 without text, both fields are cleared and the
    // conversation shows no draft.
    if (left && (!conversation.draftTimestamp || left->leftAt >= *conversation.draftTimestamp)) {
        conversation.draftText = left->text;
        conversation.draftTimestamp = left->text ? std::optional<qint64>(left->leftAt) : std::nullopt;
    }
    // Writing a message after the draft uses the draft up. The comparison is strict: a draft at 60
    // survives a message at 60 and goes with one at 61.
    if (newest && conversation.draftText && conversation.draftTimestamp
        && newest->timestamp > *conversation.draftTimestamp) {
        conversation.draftText.reset();
        conversation.draftTimestamp.reset();
    }
    return conversation;
}

QList<ChatConversation> ChatSdkClient::localised(QList<ChatConversation> conversations) const
{
    // Each conversation also refreshes its entry in m_seenConversations on the way through.
    for (auto& conversation : conversations)
        conversation = localised(conversation);
    return conversations;
}

// ---- messages the service has not taken ---------------------------------------

QString ChatSdkClient::conversationOf(const ChatSendOptions& options)
{
    // The group wins when it is set: group "g1" gives "group_g1", and receiver "u1" without a
    // group gives "c2c_u1". The same ids key m_seenConversations, so the form must match the
    // service's.
    return options.groupID.isEmpty() ? QStringLiteral("c2c_") + options.receiver
                                     : QStringLiteral("group_") + options.groupID;
}

// Merges this conversation's unsent messages into a page from the service. Messages are picked by
// time, so that paging through history shows an unsent one near its neighbours and not on every
// page.
QList<ChatMessage> ChatSdkClient::withUnsent(const ChatHistoryQuery& query, QList<ChatMessage> page)
{
    if (m_sendOptions.isEmpty())
        return page;
    const QString conversationID
        = query.groupID.isEmpty() ? QStringLiteral("c2c_") + query.userID : QStringLiteral("group_") + query.groupID;
    const bool newer = query.direction == HistoryDirection::Newer;
    const bool fromNewest = !query.lastMsgID && !query.lastMsgSeq && !newer;
    // A page shorter than asked for means that the history ends in the direction of travel: 12
    // messages for a count of 20 leave nothing further that way.
    const bool reachedEnd = page.size() < query.count;
    // The stretch of time the page covers: an unsent message goes into the page
    // whose stretch holds its time, the newest page taking everything newer.
    qint64 lower = std::numeric_limits<qint64>::min();
    qint64 upper = std::numeric_limits<qint64>::max();
    if (page.isEmpty()) {
        // An empty page reached from some starting point covers no stretch of time, so nothing is
        // added to it. An empty newest page means an empty history, and the bounds stay open for
        // all unsent messages.
        if (!fromNewest)
            return page;
    } else {
        qint64 oldest = page.first().timestamp;
        qint64 newest = oldest;
        for (const ChatMessage& message : std::as_const(page)) {
            oldest = std::min(oldest, message.timestamp);
            newest = std::max(newest, message.timestamp);
        }
        // The older side stays open only when paging backwards has hit the end. A full newest page
        // with times 500 to 600 gets lower = 500 and an open upper bound: an unsent message at 700
        // joins it, while one at 450 waits for an older page.
        if (!(reachedEnd && !newer))
            lower = oldest;
        // The newer side stays open for the newest page, and for a page going forwards that has
        // hit the end; otherwise the page's own newest time closes it.
        if (!(fromNewest || (reachedEnd && newer)))
            upper = newest;
    }
    // A message the service returns has arrived, even if its send has not been answered yet.
    // Settling it before the unsent ones are gathered keeps it from appearing twice. The loop
    // walks the page, not the maps that sendSucceeded changes.
    for (const ChatMessage& message : std::as_const(page)) {
        if (!message.id.isEmpty() && m_created.contains(message.id) && m_sendOptions.contains(message.id))
            sendSucceeded(message.id);
    }
    QList<ChatMessage> unsent;
    for (auto it = m_sendOptions.cbegin(); it != m_sendOptions.cend(); ++it) {
        const auto created = m_created.constFind(it.key());
        if (created == m_created.cend() || conversationOf(*it) != conversationID)
            continue;
        if (created->timestamp >= lower && created->timestamp <= upper)
            unsent.append(unsentRecord(*created, *it));
    }
    if (unsent.isEmpty())
        return page;
    // Unsent messages go in front because the stable sort keeps this order among equal times.
    page = unsent + page;
    // Newest first; of two in the same second the unsent one, written later, is the newer.
    std::stable_sort(
        page.begin(), page.end(), [](const ChatMessage& a, const ChatMessage& b) { return a.timestamp > b.timestamp; });
    return page;
}

// The query is taken by value because the body goes on after a co_await, when a caller's temporary
// would be gone.
ChatSdk::Answer<QList<ChatMessage>> ChatSdkClient::getUnsentMessageList(ChatHistoryQuery query)
{
    co_await nextTurn();
    // As the newest page would carry them, with no page from the service.
    ChatHistoryQuery newest;
    newest.userID = query.userID;
    newest.groupID = query.groupID;
    newest.count = query.count;
    newest.direction = HistoryDirection::Older;
    co_return ChatResult<QList<ChatMessage>>::success(withUnsent(newest, {}));
}

// The message was created before its destination was known, so the group, receiver and cloud data
// are filled in from the send options each time it is shown.
ChatMessage ChatSdkClient::unsentRecord(ChatMessage message, const ChatSendOptions& options)
{
    message.groupID = options.groupID;
    message.userID = options.receiver;
    message.cloudCustomData = options.cloudCustomData;
    return message;
}

// The message stays in both maps with its status changed, so it remains in the history and can
// still be the conversation's last message. An id not created here, or already settled, is
// ignored.
void ChatSdkClient::sendFailed(const QString& id)
{
    const auto created = m_created.find(id);
    if (created == m_created.end())
        return;
    created->status = MessageStatus::Failed;
    if (m_sendOptions.contains(id))
        announceConversation(conversationOf(m_sendOptions.value(id)));
}

void ChatSdkClient::sendSucceeded(const QString& id)
{
    const auto options = m_sendOptions.constFind(id);
    // Worked out before the removals below, which take away the options it is read from and leave
    // the iterator invalid.
    const QString conversationID = options == m_sendOptions.cend() ? QString() : conversationOf(*options);
    m_created.remove(id);
    m_sendOptions.remove(id);
    unsentGone(id);
    // The service's news of the conversation may have come while this one was still
    // going out: the conversation shows the service's last message now.
    if (!conversationID.isEmpty())
        announceConversation(conversationID);
}

// Drops the messages held here and returns the other ids in their order: of a, b and c with only b
// held, it returns a and c. These are not in m_created, so the caller still has to deal with them.
QStringList ChatSdkClient::forgetUnsent(const QStringList& msgIDs)
{
    QStringList known;
    // A set, so that deleting five unsent messages of one conversation announces it once, and
    // after the loop, when all five are gone.
    QSet<QString> touched;
    for (const QString& msgID : msgIDs) {
        if (!m_created.contains(msgID)) {
            known.append(msgID);
            continue;
        }
        // Must be read before the removal below. A message created but never given to a send has
        // no options, and so no conversation to announce.
        if (m_sendOptions.contains(msgID))
            touched.insert(conversationOf(m_sendOptions.value(msgID)));
        m_created.remove(msgID);
        m_sendOptions.remove(msgID);
        unsentGone(msgID);
    }
    for (const QString& conversationID : std::as_const(touched))
        announceConversation(conversationID);
    return known;
}

// Empties the three maps together and announces nothing. Afterwards announceConversation has no
// records to work from until localised() is given conversations again.
void ChatSdkClient::forgetAllUnsent()
{
    m_created.clear();
    m_sendOptions.clear();
    m_seenConversations.clear();
}

void ChatSdkClient::conversationRead(const QString& conversationID)
{
    // The service may not describe the conversation again; a later word about an unsent
    // message must not bring back what was read meanwhile.
    const auto seen = m_seenConversations.find(conversationID);
    if (seen == m_seenConversations.end())
        return;
    seen->unreadCount = 0;
    seen->groupAtInfoList.clear();
}

void ChatSdkClient::announceConversation(const QString& conversationID)
{
    // Without a record from the service there is nothing complete to show, so the change goes
    // unannounced.
    const auto seen = m_seenConversations.constFind(conversationID);
    if (seen == m_seenConversations.cend())
        return;
    // The record as the service gave it, with what this device has not sent laid over it.
    const ChatConversation shown = localised(*seen);
    // The conversation is captured as it stands now, while the listeners are looked up when the
    // event runs.
    post([this, shown] {
        deliver(m_conversationListeners, [&](auto* l) { l->onConversationChanged(QList<ChatConversation> { shown }); });
    });
}

// ---- listeners -----------------------------------------------------------------

void ChatSdkClient::addConversationListener(ChatConversationListener* l) { addListener(m_conversationListeners, l); }

void ChatSdkClient::removeConversationListener(ChatConversationListener* l) { m_conversationListeners.removeAll(l); }

void ChatSdkClient::addMessageListener(ChatMessageListener* l) { addListener(m_messageListeners, l); }

void ChatSdkClient::removeMessageListener(ChatMessageListener* l) { m_messageListeners.removeAll(l); }

void ChatSdkClient::addGroupListener(ChatGroupListener* l) { addListener(m_groupListeners, l); }

void ChatSdkClient::removeGroupListener(ChatGroupListener* l) { m_groupListeners.removeAll(l); }

void ChatSdkClient::addFriendshipListener(ChatFriendshipListener* l) { addListener(m_friendshipListeners, l); }

void ChatSdkClient::removeFriendshipListener(ChatFriendshipListener* l) { m_friendshipListeners.removeAll(l); }

// ---- events --------------------------------------------------------------------
// Each delivery walks the listener list as it is then, so a listener removed in
// between hears nothing more.

std::function<void()> ChatSdkClient::toSdkListener(std::function<void(ChatSdkListener*)> call) const
{
    // The pointer is tested when the event runs, not when it is built, so an SDK listener cleared
    // in between is not called.
    return [this, call = std::move(call)] {
        if (m_sdkListener)
            call(m_sdkListener);
    };
}

void ChatSdkClient::postToSdkListener(std::function<void(ChatSdkListener*)> call)
{
    post(toSdkListener(std::move(call)));
}

template <class Listener, class Call>
std::function<void()> ChatSdkClient::toListeners(const QList<Listener*>& listeners, Call call)
{
    // The list is captured by reference so that delivery sees its current listeners. It must
    // therefore be one of the client's own lists; a temporary would be gone by the time the
    // function runs.
    return [&listeners, call = std::move(call)] { deliver(listeners, call); };
}

// Parses the event's data now and returns a function that does the delivery later. A missing field
// thus fails here, before any listener has heard of the event, and the returned function no longer
// needs the data.
std::function<void()> ChatSdkClient::eventDelivery(const QString& name, const ordered_json& data) const
{
    if (name == ChatEvent::KickedOffline)
        return toSdkListener([](auto* l) { l->onKickedOffline(); });
    if (name == ChatEvent::UserSigExpired)
        return toSdkListener([](auto* l) { l->onUserSigExpired(); });
    if (name == ChatEvent::SelfInfoUpdated)
        return toSdkListener([info = ChatUserInfo::fromJson(data)](auto* l) { l->onSelfInfoUpdated(info); });
    if (name == ChatEvent::UserStatusChanged) {
        return toSdkListener([statuses = eventField<QList<ChatUserStatus>>(data, "statuses")](
                                 auto* l) { l->onUserStatusChanged(statuses); });
    }
    if (name == ChatEvent::NewMessage) {
        // The message is the whole of the data here, not a field in it, and gets its device-only
        // values before listeners see it.
        return toListeners(m_messageListeners,
            [message = localised(ChatMessage::fromJson(data))](auto* l) { l->onRecvNewMessage(message); });
    }
    if (name == ChatEvent::MessageRevoked) {
        return toListeners(m_messageListeners,
            [msgID = eventField<QString>(data, "msgID")](auto* l) { l->onRecvMessageRevoked(msgID); });
    }
    if (name == ChatEvent::C2CReadReceipt) {
        return toListeners(
            m_messageListeners, [receipts = eventField<QList<ChatMessageReceipt>>(data, "receipts")](auto* l) {
                l->onRecvC2CReadReceipt(receipts);
            });
    }
    if (name == ChatEvent::GroupReadReceipts) {
        // The field has the same name as in the one-to-one event above; what differs is the
        // listener method called.
        return toListeners(
            m_messageListeners, [receipts = eventField<QList<ChatMessageReceipt>>(data, "receipts")](auto* l) {
                l->onRecvMessageReadReceipts(receipts);
            });
    }
    if (name == ChatEvent::ReactionsChanged) {
        return toListeners(
            m_messageListeners, [changes = eventField<QList<ChatMessageReactions>>(data, "changes")](auto* l) {
                l->onRecvMessageReactionsChanged(changes);
            });
    }
    if (name == ChatEvent::ConversationsChanged) {
        // Both lists are parsed before either is delivered, so a bad "changed" list also holds
        // back "added". Passing through localised() records these conversations, which lets later
        // unsent changes in them be announced.
        const auto added = localised(eventField<QList<ChatConversation>>(data, "added"));
        const auto changed = localised(eventField<QList<ChatConversation>>(data, "changed"));
        return toListeners(m_conversationListeners, [this, added, changed](auto* l) {
            if (!added.isEmpty())
                l->onNewConversation(added);
            // The handler just called for new conversations may have removed this listener, or
            // destroyed it after removal. contains() compares only the pointer, so the check does
            // not touch the object.
            if (!changed.isEmpty() && m_conversationListeners.contains(l))
                l->onConversationChanged(changed);
        });
    }
    if (name == ChatEvent::ConversationsDeleted) {
        return toListeners(m_conversationListeners,
            [ids = eventField<QStringList>(data, "conversationIDs")](auto* l) { l->onConversationDeleted(ids); });
    }
    if (name == ChatEvent::TotalUnreadChanged) {
        return toListeners(m_conversationListeners,
            [count = eventField<int>(data, "count")](auto* l) { l->onTotalUnreadMessageCountChanged(count); });
    }
    if (name == ChatEvent::FriendApplicationsAdded) {
        return toListeners(
            m_friendshipListeners, [list = eventField<QList<ChatFriendApplication>>(data, "list")](auto* l) {
                l->onFriendApplicationListAdded(list);
            });
    }
    if (name == ChatEvent::FriendApplicationsDeleted) {
        return toListeners(m_friendshipListeners,
            [ids = eventField<QStringList>(data, "userIDs")](auto* l) { l->onFriendApplicationListDeleted(ids); });
    }
    if (name == ChatEvent::FriendApplicationsRead)
        return toListeners(m_friendshipListeners, [](auto* l) { l->onFriendApplicationListRead(); });
    if (name == ChatEvent::FriendsAdded) {
        return toListeners(m_friendshipListeners,
            [list = eventField<QList<ChatFriendInfo>>(data, "list")](auto* l) { l->onFriendListAdded(list); });
    }
    if (name == ChatEvent::FriendsDeleted) {
        return toListeners(m_friendshipListeners,
            [ids = eventField<QStringList>(data, "userIDs")](auto* l) { l->onFriendListDeleted(ids); });
    }
    if (name == ChatEvent::GroupInfoChanged) {
        // Fields shared by one event are read into locals first and then copied into the lambda,
        // which may run after data is gone.
        const auto groupID = eventField<QString>(data, "groupID");
        const auto changes = eventField<QList<ChatGroupChangeInfo>>(data, "changes");
        return toListeners(m_groupListeners, [groupID, changes](auto* l) { l->onGroupInfoChanged(groupID, changes); });
    }
    if (name == ChatEvent::MembersEntered) {
        const auto groupID = eventField<QString>(data, "groupID");
        const auto members = eventField<QList<ChatGroupMember>>(data, "members");
        return toListeners(m_groupListeners, [groupID, members](auto* l) { l->onMemberEnter(groupID, members); });
    }
    if (name == ChatEvent::MemberLeft) {
        const auto groupID = eventField<QString>(data, "groupID");
        const auto member = eventField<ChatGroupMember>(data, "member");
        return toListeners(m_groupListeners, [groupID, member](auto* l) { l->onMemberLeave(groupID, member); });
    }
    if (name == ChatEvent::JoinApplicationReceived) {
        const auto groupID = eventField<QString>(data, "groupID");
        const auto applicant = eventField<ChatGroupMember>(data, "applicant");
        const auto reason = eventField<QString>(data, "reason");
        return toListeners(m_groupListeners,
            [groupID, applicant, reason](auto* l) { l->onReceiveJoinApplication(groupID, applicant, reason); });
    }
    if (name == ChatEvent::ApplicationProcessed) {
        const auto groupID = eventField<QString>(data, "groupID");
        const auto opUser = eventField<ChatGroupMember>(data, "opUser");
        const auto agreed = eventField<bool>(data, "isAgreeJoin");
        const auto reason = eventField<QString>(data, "reason");
        return toListeners(m_groupListeners,
            [groupID, opUser, agreed, reason](auto* l) { l->onApplicationProcessed(groupID, opUser, agreed, reason); });
    }
    // An event name not handled above gives a function that does nothing, not an empty
    // std::function, so the caller can run the result without testing it.
    return [] {};
}

} // namespace kolvane::chat
