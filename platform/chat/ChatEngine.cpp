/*
 * Runs a chat service in memory: users, sessions, groups, friendships, message threads and each
 * user's own state of their conversations. A signed-in client's request goes through whoIs, which
 * turns the client pointer into a user id or fails; the work then changes the shared tables and
 * notifies the observers of those concerned who are signed in. A kept message is stored once in
 * m_messages and its id once in a thread; what a user sees of it is worked out on reading, by
 * visibleTo and viewOf. Pointers and references into the tables must not be kept across
 * insertions.
 */
#include "platform/chat/ChatEngine.h"

#include "platform/chat/ChatSignature.h"
#include "platform/chat/ChatTypes.h"

#include <QDateTime>

#include <algorithm>

namespace kolvane::chat {

namespace {
// Clients hold ids built from these prefixes, and parseConversation undoes what conversationIdOf
// does, so the two must change together. Type Group with peer "g1" gives "group_g1".
const QString C2CPrefix = QStringLiteral("c2c_");
const QString GroupPrefix = QStringLiteral("group_");

QString conversationIdOf(int type, const QString& peer)
{
    return (type == ConversationType::Group ? GroupPrefix : C2CPrefix) + peer;
}

// A user known by id alone. The name stays empty, and recordOf then shows the id in its place.
ChatUserInfo bareUser(const QString& userID)
{
    ChatUserInfo user;
    user.userID = userID;
    return user;
}

template <class T> ChatResult<T> fail(int code, const QString& desc) { return ChatResult<T>::failure(code, desc); }

// The conversation a message stands in for the viewer: its type and the other party.
std::pair<int, QString> conversationOf(const ChatMessage& m, const QString& viewer)
{
    // A group message belongs to the same conversation for everybody, so the viewer plays no part
    // here.
    if (!m.groupID.isEmpty())
        return { ConversationType::Group, m.groupID };
    // In a one-to-one message the other party depends on who looks: for a message from amy to bob,
    // amy gets "bob" and bob gets "amy". A viewer who is neither gets the sender, which is why
    // visibleTo checks the two parties itself.
    return { ConversationType::C2C, m.sender == viewer ? m.userID : m.sender };
}
} // namespace

ChatEngine::ChatEngine()
    : m_clock([] { return QDateTime::currentMSecsSinceEpoch(); })
{
}

// The clock must be callable: nowMs invokes it without a check, and an empty std::function throws
// std::bad_function_call.
void ChatEngine::setClock(Clock clock) { m_clock = std::move(clock); }

qint64 ChatEngine::nowMs() const { return m_clock(); }

// Matters for later logins only. The signature is verified in login and nowhere else here, so
// sessions already open keep the expiry they were given.
void ChatEngine::setSignatureKey(const QByteArray& key) { m_signatureKey = key; }

// Adding a known id again replaces the stored profile. No event goes out, but records are built
// from the current profile, so the new name shows the next time one is read.
void ChatEngine::addUser(const ChatUserInfo& user) { m_users.insert(user.userID, user); }

// Sets a group up without a client or a sign-in, and sends no events. An empty or already used id
// is refused before anything is stored.
ChatEngine::Result<> ChatEngine::createGroup(const ChatGroupInfo& info, const QStringList& memberIDs)
{
    if (info.groupID.isEmpty())
        return fail<None>(ChatCode::InvalidParameter, QStringLiteral("group id is empty"));
    if (m_groups.contains(info.groupID))
        return fail<None>(ChatCode::InvalidParameter, QStringLiteral("group already exists"));
    Group group;
    group.info = info;
    group.info.createTime = nowSeconds();
    QStringList ids = memberIDs;
    // A named owner has to be among the members, since handleGroupApplication dereferences their
    // member entry unchecked. Owner "amy" with members ["bob"] gives ["amy", "bob"].
    if (!info.owner.isEmpty() && !ids.contains(info.owner))
        ids.prepend(info.owner);
    for (const auto& id : ids) {
        // Members not known yet become users by id alone; otherwise a one-to-one message to them
        // would be refused with NoSuchUser.
        if (!m_users.contains(id))
            m_users.insert(id, bareUser(id));
        group.members.append(Member {
            id, id == info.owner ? GroupMemberRole::Owner : GroupMemberRole::Member, {}, group.info.createTime });
    }
    m_groups.insert(info.groupID, group);
    return Result<>::success();
}

// Overwrites both values and reports both, even if one is the same as before. Conversation records
// read name and picture from the group, so nothing has to be copied into the members'
// conversations.
ChatEngine::Result<> ChatEngine::updateGroupProfile(
    const QString& groupID, const QString& groupName, const QString& faceUrl)
{
    auto it = m_groups.find(groupID);
    if (it == m_groups.end())
        return fail<None>(ChatCode::NoSuchGroup, QStringLiteral("no such group"));
    it->info.groupName = groupName;
    it->info.faceUrl = faceUrl;
    const QList<ChatGroupChangeInfo> changes { { 1, QStringLiteral("groupName"), groupName },
        { 2, QStringLiteral("faceUrl"), faceUrl } };
    // as_const keeps the loop from detaching the implicitly shared member list.
    for (const auto& member : std::as_const(it->members)) {
        if (auto* client = clientOf(member.userID))
            client->engineGroupInfoChanged(groupID, changes);
    }
    return Result<>::success();
}

bool ChatEngine::isSignedIn(const QString& userID) const { return clientOf(userID) != nullptr; }

// Ends the sessions whose signature has run out. It acts only when called; between calls, whoIs
// catches an expired session on that client's next request.
void ChatEngine::checkExpiries()
{
    const auto now = nowSeconds();
    // Runs backwards because takeAt shifts only the sessions behind i, and those have been looked
    // at already.
    for (auto i = m_sessions.size() - 1; i >= 0; --i) {
        // The expiry second itself counts as expired: with expiresAt 100 a session lasts through
        // 99 and ends at 100. whoIs uses the same bound.
        if (now < m_sessions[i].expiresAt)
            continue;
        // Taken out before anybody is told, so that an observer asking isSignedIn from its
        // callback already gets false.
        const auto session = m_sessions.takeAt(i);
        setStatus(session.userID, UserStatusType::Offline);
        session.client->engineSignatureExpired();
    }
}

// Checks first and changes afterwards: a refused signature leaves every session as it was,
// including one this client already has.
ChatEngine::Result<> ChatEngine::login(ChatEngineObserver* client, const QString& userID, const QString& userSig)
{
    if (userID.isEmpty())
        return fail<None>(ChatCode::InvalidParameter, QStringLiteral("user id is empty"));
    qint64 expiresAt = 0;
    // verify receives the address of expiresAt, and that value becomes the lifetime of the session
    // appended below.
    switch (ChatSignature::verify(m_signatureKey, userSig, userID, nowSeconds(), &expiresAt)) {
    case ChatSignature::Check::Invalid:
        return fail<None>(ChatCode::SignatureInvalid, QStringLiteral("user signature is invalid"));
    case ChatSignature::Check::Expired:
        return fail<None>(ChatCode::SignatureExpired, QStringLiteral("user signature has expired"));
    case ChatSignature::Check::Valid:
        break;
    }
    // Keeps two rules that clientOf and whoIs rely on: a client has at most one session, and a
    // user at most one client. The client's own earlier session goes silently, while another
    // client of the same user is told. If B logs in as amy while A is signed in as amy, A gets
    // engineKickedOffline and B takes over.
    for (auto i = m_sessions.size() - 1; i >= 0; --i) {
        if (m_sessions[i].client == client) {
            m_sessions.removeAt(i);
        } else if (m_sessions[i].userID == userID) {
            const auto kicked = m_sessions.takeAt(i);
            kicked.client->engineKickedOffline();
        }
    }
    if (!m_users.contains(userID))
        m_users.insert(userID, bareUser(userID));
    m_sessions.append(Session { client, userID, expiresAt });
    // Outlasts the session: userStatus needs it to tell a known user who has been here before from
    // one who has not.
    m_everSignedIn.insert(userID);
    setStatus(userID, UserStatusType::Online);
    return Result<>::success();
}

// Succeeds without a session too, so a client may log out twice. The session is gone before the
// subscribers hear of it.
ChatEngine::Result<> ChatEngine::logout(ChatEngineObserver* client)
{
    for (auto i = m_sessions.size() - 1; i >= 0; --i) {
        if (m_sessions[i].client == client) {
            const auto userID = m_sessions.takeAt(i).userID;
            setStatus(userID, UserStatusType::NotSignedIn);
        }
    }
    return Result<>::success();
}

// Finds the user behind a client pointer, and this is more than a lookup: an expired session is
// ended on the spot. The client then receives engineSignatureExpired before the failure is
// returned, and its next request fails with NotSignedIn instead.
ChatEngine::Result<QString> ChatEngine::whoIs(ChatEngineObserver* client)
{
    for (qsizetype i = 0; i < m_sessions.size(); ++i) {
        if (m_sessions[i].client != client)
            continue;
        if (nowSeconds() >= m_sessions[i].expiresAt) {
            const auto session = m_sessions.takeAt(i);
            setStatus(session.userID, UserStatusType::Offline);
            session.client->engineSignatureExpired();
            return fail<QString>(ChatCode::SignatureExpired, QStringLiteral("user signature has expired"));
        }
        return Result<QString>::success(m_sessions[i].userID);
    }
    return fail<QString>(ChatCode::NotSignedIn, QStringLiteral("not signed in"));
}

// Runs work with the caller's user id, or passes on the failure of whoIs without running it. T
// appears in no parameter and so has to be spelled out at each call. The callers' lambdas capture
// by reference, which holds because work finishes before this returns.
template <class T, class Work> ChatEngine::Result<T> ChatEngine::signedIn(ChatEngineObserver* client, Work work)
{
    const auto me = whoIs(client);
    if (!me.ok())
        return Result<T>::failureOf(me);
    return work(me.data);
}

ChatEngine::Result<QString> ChatEngine::loginUser(ChatEngineObserver* client) { return whoIs(client); }

// Null means that the user has no session, and callers then simply skip the notification. The
// expiry is not looked at, so a session that has run out still gets events until whoIs or
// checkExpiries removes it.
ChatEngineObserver* ChatEngine::clientOf(const QString& userID) const
{
    for (const auto& session : m_sessions) {
        if (session.userID == userID)
            return session.client;
    }
    return nullptr;
}

// Stores nothing, whatever the name suggests: it only pushes the status to those subscribers who
// are signed in. userStatus works its answer out from m_sessions, so callers change the sessions
// first. The loop runs over a copy returned by value(), which subscriptions changed during a
// callback do not disturb.
void ChatEngine::setStatus(const QString& userID, int statusType)
{
    const QList<ChatUserStatus> statuses { ChatUserStatus { userID, statusType, {} } };
    for (const auto& subscriber : m_statusSubscribers.value(userID)) {
        if (auto* client = clientOf(subscriber))
            client->engineUserStatusChanged(statuses);
    }
}

// Unknown ids are left out without an error, so the result can be shorter than the request and
// must be matched by user id, not by position.
ChatEngine::Result<QList<ChatUserInfo>> ChatEngine::usersInfo(ChatEngineObserver* client, const QStringList& userIDs)
{
    return signedIn<QList<ChatUserInfo>>(client, [&](const QString&) -> Result<QList<ChatUserInfo>> {
        QList<ChatUserInfo> list;
        for (const auto& id : userIDs) {
            if (m_users.contains(id))
                list.append(m_users.value(id));
        }
        return Result<QList<ChatUserInfo>>::success(list);
    });
}

// Writes only the fields that are present: an absent one keeps its value, while a present but
// empty text clears it. The event goes to the calling client alone; others meet the new profile in
// the next record they read.
ChatEngine::Result<> ChatEngine::setSelfInfo(ChatEngineObserver* client, const ChatSelfInfoChange& change)
{
    return signedIn<None>(client, [&](const QString& me) -> Result<> {
        auto& user = m_users[me];
        if (change.nickName)
            user.nickName = *change.nickName;
        if (change.faceUrl)
            user.faceUrl = *change.faceUrl;
        if (change.selfSignature)
            user.selfSignature = *change.selfSignature;
        client->engineSelfInfoUpdated(user);
        return Result<>::success();
    });
}

// Answers with one entry for each id in the order asked, unknown ones included, unlike usersInfo.
ChatEngine::Result<QList<ChatUserStatus>> ChatEngine::userStatus(ChatEngineObserver* client, const QStringList& userIDs)
{
    return signedIn<QList<ChatUserStatus>>(client, [&](const QString&) -> Result<QList<ChatUserStatus>> {
        QList<ChatUserStatus> list;
        for (const auto& id : userIDs) {
            // The tests go from strongest to weakest: a session means Online, a known user with an
            // earlier sign-in is Offline, a known user without one is NotSignedIn, and an id
            // missing from m_users stays Unknown.
            int type = UserStatusType::Unknown;
            if (isSignedIn(id))
                type = UserStatusType::Online;
            else if (m_users.contains(id))
                type = m_everSignedIn.contains(id) ? UserStatusType::Offline : UserStatusType::NotSignedIn;
            list.append(ChatUserStatus { id, type, {} });
        }
        return Result<QList<ChatUserStatus>>::success(list);
    });
}

// Subscriptions are kept by user id and not by client, so they outlast a logout and serve
// whichever client the subscriber signs in with next. The present status is not sent on
// subscribing; a client that needs it asks userStatus. The ids are not checked against the known
// users.
ChatEngine::Result<> ChatEngine::subscribeUserStatus(
    ChatEngineObserver* client, const QStringList& userIDs, bool subscribe)
{
    return signedIn<None>(client, [&](const QString& me) -> Result<> {
        for (const auto& id : userIDs) {
            if (subscribe)
                m_statusSubscribers[id].insert(me);
            else
                m_statusSubscribers[id].remove(me);
        }
        return Result<>::success();
    });
}

// ---- conversations -------------------------------------------------------------

QString ChatEngine::threadOf(int type, const QString& a, const QString& b) const
{
    // A group has one thread whoever asks, so `a` is ignored and `b` is the group id.
    if (type == ConversationType::Group)
        return QStringLiteral("group:") + b;
    // Sorting the two ids makes both parties arrive at the same thread: ("bob", "amy") and ("amy",
    // "bob") both give "c2c:amy", a line break and "bob".
    return QStringLiteral("c2c:") + std::min(a, b) + QLatin1Char('\n') + std::max(a, b);
}

// Writes type and peer only on success. Something must follow the prefix: "c2c_amy" gives the peer
// "amy", while "c2c_" alone and an id without a known prefix are refused. Whether the peer exists
// is left to the caller.
bool ChatEngine::parseConversation(const QString& conversationID, int* type, QString* peer) const
{
    if (conversationID.startsWith(C2CPrefix) && conversationID.size() > C2CPrefix.size()) {
        *type = ConversationType::C2C;
        *peer = conversationID.mid(C2CPrefix.size());
        return true;
    }
    if (conversationID.startsWith(GroupPrefix) && conversationID.size() > GroupPrefix.size()) {
        *type = ConversationType::Group;
        *peer = conversationID.mid(GroupPrefix.size());
        return true;
    }
    return false;
}

// Creates the state on first use, even when the caller only wants to read it; `listed` decides
// whether the conversation shows in the list. Creating another state can move this one, so the
// reference must not be kept across a further stateOf call.
ChatEngine::ConversationState& ChatEngine::stateOf(const QString& user, int type, const QString& peer)
{
    auto& states = m_conversations[user];
    const auto id = conversationIdOf(type, peer);
    auto it = states.find(id);
    if (it == states.end()) {
        ConversationState state;
        state.type = type;
        state.peer = peer;
        it = states.insert(id, state);
    }
    return *it;
}

// Null if the user is not in the group. The pointer leads into the member list, and appending a
// member can invalidate it.
const ChatEngine::Member* ChatEngine::memberOf(const Group& group, const QString& userID) const
{
    for (const auto& member : group.members) {
        if (member.userID == userID)
            return &member;
    }
    return nullptr;
}

// Tells an unknown group from one the user does not belong to, so callers can pass the failure on
// as it is. The pointer leads into m_groups and is for use at once, not for keeping.
ChatEngine::Result<const ChatEngine::Group*> ChatEngine::groupOfMember(
    const QString& groupID, const QString& userID) const
{
    const auto group = m_groups.constFind(groupID);
    if (group == m_groups.constEnd())
        return fail<const Group*>(ChatCode::NoSuchGroup, QStringLiteral("no such group"));
    if (!memberOf(*group, userID))
        return fail<const Group*>(ChatCode::NotGroupMember, QStringLiteral("not a member of the group"));
    return Result<const Group*>::success(&*group);
}

// An unknown id yields a profile with just the id filled in, so callers need no case for a missing
// user.
ChatUserInfo ChatEngine::profileOf(const QString& userID) const { return m_users.value(userID, bareUser(userID)); }

ChatGroupMember ChatEngine::memberRecord(const Group&, const Member& member) const
{
    // Nickname and picture come from the user's profile as it is now; name card, role and join
    // time belong to the membership.
    const auto profile = profileOf(member.userID);
    return ChatGroupMember { member.userID, profile.nickName, member.nameCard, {}, profile.faceUrl, member.role,
        member.joinTime };
}

// Combines the right to see a message with what the viewer has removed. Clearing or deleting
// changes only that user's state and leaves m_messages alone, so the other participants keep the
// message.
bool ChatEngine::visibleTo(const StoredMessage& stored, const QString& viewer) const
{
    const auto& m = stored.message;
    const auto [type, peer] = conversationOf(m, viewer);
    if (type == ConversationType::C2C && m.sender != viewer && m.userID != viewer)
        return false;
    // Membership counts as of now: somebody who joins a group today also sees the messages sent
    // there before.
    if (type == ConversationType::Group && !groupOfMember(peer, viewer).ok())
        return false;
    const auto states = m_conversations.constFind(viewer);
    // Without a state the viewer has neither cleared nor deleted anything in this conversation.
    if (states == m_conversations.constEnd())
        return true;
    const auto state = states->constFind(conversationIdOf(type, peer));
    if (state == states->constEnd())
        return true;
    // clearedSeq hides everything up to and including itself: with 7, messages 1 to 7 are gone and
    // 8 shows. A missing seq reads as 0.
    return m.seq.value_or(QString()).toLongLong() > state->clearedSeq && !state->deleted.contains(m.msgID);
}

// Null covers an unknown id as well as a message the viewer may not see, so callers treat both
// alike.
const ChatEngine::StoredMessage* ChatEngine::visibleMessage(const QString& viewer, const QString& msgID) const
{
    const auto it = m_messages.constFind(msgID);
    return it != m_messages.constEnd() && visibleTo(*it, viewer) ? &*it : nullptr;
}

// The common part of findMessages and reactions: make turns each message the caller can see into a
// record. Other ids are dropped without an error, so the list may be shorter than msgIDs.
template <class Record, class Make>
ChatEngine::Result<QList<Record>> ChatEngine::visibleRecords(
    ChatEngineObserver* client, const QStringList& msgIDs, Make make)
{
    return signedIn<QList<Record>>(client, [&](const QString& me) -> Result<QList<Record>> {
        QList<Record> list;
        for (const auto& id : msgIDs) {
            if (const auto* stored = visibleMessage(me, id))
                list.append(make(*stored, me));
        }
        return Result<QList<Record>>::success(list);
    });
}

// Builds the viewer's own copy and leaves the stored message as it was sent. Nickname and picture
// are taken from the sender's present profile, so old messages follow a change of name.
ChatMessage ChatEngine::viewOf(const StoredMessage& stored, const QString& viewer) const
{
    ChatMessage m = stored.message;
    const bool own = m.sender == viewer;
    m.isSelf = own;
    const auto profile = profileOf(m.sender);
    m.nickName = profile.nickName;
    m.faceUrl = profile.faceUrl;
    if (m.groupID.isEmpty()) {
        // In a one-to-one message userID names the other party, as seen by the viewer.
        m.userID = own ? stored.message.userID : m.sender;
        bool peerRead = false;
        if (own) {
            const auto peerStates = m_conversations.constFind(stored.message.userID);
            if (peerStates != m_conversations.constEnd()) {
                const auto state = peerStates->constFind(conversationIdOf(ConversationType::C2C, viewer));
                // No read mark is stored with a one-to-one message; it follows from how far the
                // peer has read in their conversation with the viewer. With a readSeq of 5,
                // messages 4 and 5 show as read and 6 does not.
                peerRead = state != peerStates->constEnd() && state->readSeq >= m.seq.value_or(QString()).toLongLong();
            }
        }
        m.isPeerRead = peerRead;
    } else {
        // Group messages have no single peer; their readers are counted in groupReceipt instead.
        m.isPeerRead = false;
        const auto group = m_groups.constFind(m.groupID);
        if (group != m_groups.constEnd()) {
            if (const auto* member = memberOf(*group, m.sender))
                m.nameCard = member->nameCard;
        }
    }
    return m;
}

// Searches from the newest end past whatever the viewer has cleared or deleted, so deleting the
// last message brings the one before it forward. Empty if the thread does not exist or nothing in
// it is visible.
std::optional<ChatMessage> ChatEngine::lastVisible(const QString& viewer, const ConversationState& state) const
{
    const auto thread = m_threads.constFind(threadOf(state.type, viewer, state.peer));
    if (thread == m_threads.constEnd())
        return std::nullopt;
    for (auto i = thread->msgIDs.size() - 1; i >= 0; --i) {
        const auto& stored = m_messages[thread->msgIDs[i]];
        if (visibleTo(stored, viewer))
            return viewOf(stored, viewer);
    }
    return std::nullopt;
}

// Puts the record together anew on each call from the state, the profile or group, and the thread.
// Nothing is cached, so a changed name or a recalled last message shows without further work.
ChatConversation ChatEngine::recordOf(const QString& viewer, const ConversationState& state) const
{
    ChatConversation c;
    c.conversationID = conversationIdOf(state.type, state.peer);
    c.type = state.type;
    if (state.type == ConversationType::Group) {
        c.groupID = state.peer;
        // value() returns an empty Group for an unknown id, and the conversation is then shown
        // under the id itself, just as for a group without a name.
        const auto group = m_groups.value(state.peer);
        c.groupType = group.info.groupType;
        c.showName = group.info.groupName.isEmpty() ? state.peer : group.info.groupName;
        c.faceUrl = group.info.faceUrl;
    } else {
        c.userID = state.peer;
        const auto profile = profileOf(state.peer);
        c.showName = profile.nickName.isEmpty() ? state.peer : profile.nickName;
        c.faceUrl = profile.faceUrl;
    }
    c.draftText = state.draft;
    c.draftTimestamp = state.draftTimestamp;
    c.unreadCount = state.unread;
    c.recvOpt = state.recvOpt;
    c.isPinned = state.pinned;
    // PinnedOrderBase lifts pinned conversations above the others as long as activity stays below
    // it: pinned with activity 3 gives PinnedOrderBase + 3, which beats an unpinned 9.
    // listedConversations computes the same sum and must stay in step, or the keys would
    // contradict the order of the pages.
    c.orderkey = state.activity + (state.pinned ? PinnedOrderBase : 0);
    c.lastMessage = lastVisible(viewer, state);
    c.groupAtInfoList = state.atInfos;
    return c;
}

// Returns pointers into the viewer's states, good until another state is created for them. Deleted
// conversations keep their state but are left out here.
QList<ChatEngine::ConversationState*> ChatEngine::listedConversations(const QString& viewer)
{
    QList<ConversationState*> list;
    auto& states = m_conversations[viewer];
    for (auto it = states.begin(); it != states.end(); ++it) {
        if (it->listed)
            list.append(&it.value());
    }
    // Each conversation takes a fresh value of m_activity when it is listed or gets a message, so
    // one viewer's activities do not tie and it does not matter that std::sort is not stable.
    std::sort(list.begin(), list.end(), [](const ConversationState* a, const ConversationState* b) {
        const auto ka = a->activity + (a->pinned ? PinnedOrderBase : 0);
        const auto kb = b->activity + (b->pinned ? PinnedOrderBase : 0);
        return ka > kb;
    });
    return list;
}

// An absent recvOpt does not equal Receive, so such a conversation is left out of the total just
// like a muted one.
int ChatEngine::unreadTotal(const QString& viewer) const
{
    int total = 0;
    for (const auto& state : m_conversations.value(viewer)) {
        // Muted conversations keep their own count but stay out of the total.
        if (state.listed && state.recvOpt == ReceiveOpt::Receive)
            total += state.unread;
    }
    return total;
}

// Tells a signed-in user about new and changed conversations, and then about the total if it
// moved. The caller must take totalBefore before touching any unread count; taken later, it equals
// the new total and the event is lost. A user who is not signed in gets nothing and finds the
// changes in their list.
void ChatEngine::announce(const QString& user, const QList<ConversationState*>& added,
    const QList<ConversationState*>& changed, int totalBefore)
{
    auto* client = clientOf(user);
    if (!client)
        return;
    // All records are built before the first callback, so the state pointers are no longer used
    // once the client's code has run.
    QList<ChatConversation> addedRecords, changedRecords;
    for (const auto* state : added)
        addedRecords.append(recordOf(user, *state));
    for (const auto* state : changed)
        changedRecords.append(recordOf(user, *state));
    if (!addedRecords.isEmpty() || !changedRecords.isEmpty())
        client->engineConversationsChanged(addedRecords, changedRecords);
    const int total = unreadTotal(user);
    // A message in a muted conversation raises that conversation's count but not the total, and so
    // ends without this event.
    if (total != totalBefore)
        client->engineTotalUnreadChanged(total);
}

// Pages by offset: nextSeq is the decimal position in the sorted list at which to go on, and empty
// means the top. The sign-in is checked first, then the page.
ChatEngine::Result<ChatConversationPage> ChatEngine::conversationList(
    ChatEngineObserver* client, const QString& nextSeq, int count)
{
    return signedIn<ChatConversationPage>(client, [&](const QString& me) -> Result<ChatConversationPage> {
        bool numeric = false;
        const int start = nextSeq.isEmpty() ? 0 : nextSeq.toInt(&numeric);
        // toInt leaves numeric false for text such as "abc"; that, a negative start and a count
        // below 1 are all refused.
        if ((!nextSeq.isEmpty() && !numeric) || start < 0 || count <= 0)
            return fail<ChatConversationPage>(ChatCode::InvalidParameter, QStringLiteral("bad page"));
        const auto all = listedConversations(me);
        ChatConversationPage page;
        for (int i = start; i < all.size() && i < start + count; ++i)
            page.conversationList.append(recordOf(me, *all[i]));
        // With 45 conversations and a count of 20, a start of 20 gives nextSeq "40" and more to
        // come; a start of 40 returns the last five, "45" and isFinished. A start past the end
        // gives an empty, finished page.
        const int next = std::min<int>(start + count, all.size());
        page.nextSeq = QString::number(next);
        page.isFinished = next >= all.size();
        return Result<ChatConversationPage>::success(page);
    });
}

// Also answers for a conversation that is not in the list, and stateOf then creates its state as a
// side effect. A group asks for membership, a one-to-one conversation only for a known user.
ChatEngine::Result<ChatConversation> ChatEngine::conversation(ChatEngineObserver* client, const QString& conversationID)
{
    return signedIn<ChatConversation>(client, [&](const QString& me) -> Result<ChatConversation> {
        int type = 0;
        QString peer;
        if (!parseConversation(conversationID, &type, &peer))
            return fail<ChatConversation>(ChatCode::InvalidParameter, QStringLiteral("bad conversation id"));
        if (type == ConversationType::Group) {
            const auto group = groupOfMember(peer, me);
            if (!group.ok())
                return Result<ChatConversation>::failureOf(group);
        } else if (!m_users.contains(peer)) {
            return fail<ChatConversation>(ChatCode::NoSuchUser, QStringLiteral("no such user"));
        }
        return Result<ChatConversation>::success(recordOf(me, stateOf(me, type, peer)));
    });
}

// Lets conversation() do the checks on sign-in, id and access, and then gives work the state
// itself, as the returned record is only a copy. conversation() has already created the state if
// there was none.
template <class Work>
ChatEngine::Result<> ChatEngine::inConversation(ChatEngineObserver* client, const QString& conversationID, Work work)
{
    const auto found = conversation(client, conversationID);
    if (!found.ok())
        return Result<>::failureOf(found);
    const auto me = whoIs(client).data;
    const QString peer = found.data.type == ConversationType::Group ? found.data.groupID : found.data.userID;
    return work(me, stateOf(me, found.data.type, peer));
}

// Files one state as added or as changed. `added` has to be worked out before the caller sets
// `listed`, since afterwards the two cases look the same.
void ChatEngine::announceOne(const QString& user, ConversationState& state, bool added, int totalBefore)
{
    const QList<ConversationState*> one { &state };
    announce(user, added ? one : QList<ConversationState*> {}, added ? QList<ConversationState*> {} : one, totalBefore);
}

// Pinning or unpinning puts an unlisted conversation into the list, and it then gets a new
// activity value. One already listed keeps its value, so unpinning returns it to the place its
// last activity gives it.
ChatEngine::Result<> ChatEngine::pinConversation(
    ChatEngineObserver* client, const QString& conversationID, bool isPinned)
{
    return inConversation(client, conversationID, [&](const QString& me, ConversationState& state) {
        const bool added = !state.listed;
        state.pinned = isPinned;
        state.listed = true;
        if (added)
            state.activity = ++m_activity;
        // No unread count changes here, so the present total serves as the total before.
        announceOne(me, state, added, unreadTotal(me));
        return Result<>::success();
    });
}

// Looks the id up as it stands, without parsing it, so a malformed id ends as NoSuchConversation
// too. The state remains in the table with `listed` off.
ChatEngine::Result<> ChatEngine::deleteConversation(ChatEngineObserver* client, const QString& conversationID)
{
    return signedIn<None>(client, [&](const QString& me) -> Result<> {
        auto& states = m_conversations[me];
        auto it = states.find(conversationID);
        if (it == states.end() || !it->listed)
            return fail<None>(ChatCode::NoSuchConversation, QStringLiteral("no such conversation"));
        // Has to be read before the unread count is reset below, or announce could not see the
        // difference.
        const int before = unreadTotal(me);
        // The history goes with the conversation; a later message starts it afresh.
        const auto thread = m_threads.value(threadOf(it->type, me, it->peer));
        // With a lastSeq of 12, messages 1 to 12 vanish for this user alone, and number 13 lists
        // the conversation again through send. The entry must stay in the table, because it
        // carries this mark.
        it->clearedSeq = thread.lastSeq;
        it->listed = false;
        it->pinned = false;
        it->unread = 0;
        it->draft.reset();
        it->draftTimestamp.reset();
        it->atInfos.clear();
        // The removal has an event of its own, so announce gets two empty lists and reports no
        // more than a changed total.
        client->engineConversationsDeleted({ conversationID });
        announce(me, {}, {}, before);
        return Result<>::success();
    });
}

// An empty text counts as no draft, and the timestamp comes and goes with the text. A draft with
// text brings an unlisted conversation into the list; clearing one in an unlisted conversation
// sends no event.
ChatEngine::Result<> ChatEngine::setDraft(
    ChatEngineObserver* client, const QString& conversationID, const std::optional<QString>& text)
{
    return inConversation(client, conversationID, [&](const QString& me, ConversationState& state) {
        const bool hasText = text && !text->isEmpty();
        state.draft = hasText ? text : std::nullopt;
        state.draftTimestamp = hasText ? std::optional<qint64>(nowSeconds()) : std::nullopt;
        const bool added = !state.listed && hasText;
        if (added) {
            state.listed = true;
            state.activity = ++m_activity;
        }
        if (state.listed)
            announceOne(me, state, added, unreadTotal(me));
        return Result<>::success();
    });
}

// Does two separate things: it resets the caller's own counters and, in a one-to-one conversation,
// lets the peer know how far the caller has read. Group messages are acknowledged one by one
// through sendReadReceipts.
ChatEngine::Result<> ChatEngine::markRead(ChatEngineObserver* client, const QString& conversationID)
{
    return inConversation(client, conversationID, [&](const QString& me, ConversationState& state) {
        const int before = unreadTotal(me);
        // Recorded before the reset, so that a call with nothing to reset does not announce the
        // conversation.
        const bool changed = state.unread != 0 || !state.atInfos.isEmpty();
        state.unread = 0;
        state.atInfos.clear();
        const auto thread = m_threads.value(threadOf(state.type, me, state.peer));
        // readSeq only moves forward, so a second call without new messages sends no second
        // receipt. With readSeq 6 and lastSeq 9 it becomes 9, and viewOf then shows the peer's
        // messages 7 to 9 as read.
        if (state.type == ConversationType::C2C && thread.lastSeq > state.readSeq) {
            state.readSeq = thread.lastSeq;
            if (auto* peerClient = clientOf(state.peer)) {
                // Names no message, as it stands for the whole conversation. userID is the reader,
                // which is the other party from the side of the peer who receives it.
                ChatMessageReceipt receipt;
                receipt.userID = me;
                receipt.isPeerRead = true;
                receipt.timestamp = nowSeconds();
                peerClient->engineC2CReadReceipt({ receipt });
            }
        }
        if (changed && state.listed)
            announce(me, {}, { &state }, before);
        return Result<>::success();
    });
}

ChatEngine::Result<int> ChatEngine::totalUnread(ChatEngineObserver* client)
{
    return signedIn<int>(
        client, [&](const QString& me) -> Result<int> { return Result<int>::success(unreadTotal(me)); });
}

// Unlike deleteConversation, this keeps the conversation in the list with its pin, its draft and
// its place. Its record just has no last message until a new one arrives. Other participants keep
// their history.
ChatEngine::Result<> ChatEngine::clearHistory(ChatEngineObserver* client, const QString& conversationID)
{
    return inConversation(client, conversationID, [&](const QString& me, ConversationState& state) {
        const int before = unreadTotal(me);
        state.clearedSeq = m_threads.value(threadOf(state.type, me, state.peer)).lastSeq;
        state.unread = 0;
        state.atInfos.clear();
        if (state.listed)
            announce(me, {}, { &state }, before);
        return Result<>::success();
    });
}

// ---- messages ------------------------------------------------------------------

QStringList ChatEngine::participants(const StoredMessage& stored) const
{
    if (stored.message.groupID.isEmpty())
        return { stored.message.sender, stored.message.userID };
    // Takes the members of the group as they are now, which can include people who joined after
    // the message was sent.
    QStringList ids;
    for (const auto& member : m_groups.value(stored.message.groupID).members)
        ids.append(member.userID);
    return ids;
}

// Refusals come before the first change, so a failed send uses up neither a message id nor a
// sequence number. After that the message is stored, and each recipient's conversation is updated
// and announced in turn.
ChatEngine::Result<ChatMessage> ChatEngine::send(
    ChatEngineObserver* client, ChatMessage message, const ChatSendOptions& options)
{
    return signedIn<ChatMessage>(client, [&](const QString& me) -> Result<ChatMessage> {
        const bool toGroup = !options.groupID.isEmpty();
        // Both sides are true if a group and a receiver are given, and both false if neither is;
        // equal sides therefore mean a bad request.
        if (toGroup == !options.receiver.isEmpty())
            return fail<ChatMessage>(ChatCode::InvalidParameter, QStringLiteral("give either a receiver or a group"));
        QStringList recipients;
        int type = ConversationType::C2C;
        QString peer = options.receiver;
        if (toGroup) {
            type = ConversationType::Group;
            peer = options.groupID;
            const auto found = groupOfMember(peer, me);
            if (!found.ok())
                return Result<ChatMessage>::failureOf(found);
            const Group* group = found.data;
            if (message.groupAtUserList.contains(AtType::AllMembers) && group->info.groupType == GroupType::Work)
                return fail<ChatMessage>(
                    ChatCode::InvalidParameter, QStringLiteral("group type Work not support @all"));
            for (const auto& member : group->members)
                recipients.append(member.userID);
        } else {
            if (!m_users.contains(peer))
                return fail<ChatMessage>(ChatCode::NoSuchUser, QStringLiteral("no such user"));
            // The sender is a recipient too, because their own conversation must also be listed
            // and move up. The unread count and the new-message event skip them below.
            recipients = QStringList { me, peer };
        }

        QList<ChatMessage> merged;
        if (message.elemType == ElemType::Merger) {
            // A merged forward names only messages its sender can see; it carries them as
            // they are now, so that its receivers read them without seeing their conversation.
            if (!message.mergerElem || message.mergerElem->messageIDList.isEmpty())
                return fail<ChatMessage>(
                    ChatCode::InvalidParameter, QStringLiteral("a merged forward names no messages"));
            for (const QString& id : std::as_const(message.mergerElem->messageIDList)) {
                // reachable accepts more than visibleMessage: a message known only from inside
                // another merged forward can be forwarded again. A single id that fails refuses
                // the whole send.
                const auto inner = reachable(me, id);
                if (!inner || inner->status == MessageStatus::Recalled)
                    return fail<ChatMessage>(ChatCode::NoSuchMessage, QStringLiteral("no such message"));
                merged.append(*inner);
            }
        }

        const auto threadKey = threadOf(type, me, peer);
        // Creates the thread with the first message. The reference is used up to the append below,
        // so nothing in between may insert into m_threads.
        auto& thread = m_threads[threadKey];
        message.msgID = QStringLiteral("msg-%1").arg(m_nextMessage++);
        // Message ids count across all threads, sequence numbers within one. Online-only messages
        // take a number as well without being kept, so the numbers in msgIDs can have gaps:
        // compare them, but do not use them as an index.
        message.seq = QString::number(++thread.lastSeq);
        message.timestamp = nowSeconds();
        message.status = MessageStatus::Sent;
        // Sender, receiver and group come from the session and the options and replace whatever
        // the caller had filled in.
        message.sender = me;
        message.userID = toGroup ? QString() : peer;
        message.groupID = toGroup ? peer : QString();
        message.priority = options.priority;
        message.needReadReceipt = options.needReadReceipt;
        message.cloudCustomData = options.cloudCustomData;
        message.localCustomData.clear();
        message.localCustomInt.reset();
        // Whether a message is one's own and whether the peer has read it depend on the viewer, so
        // the stored copy carries neither and viewOf fills them in for each reader.
        message.isSelf.reset();
        message.isPeerRead.reset();

        StoredMessage stored { message, threadKey, {}, {}, merged };
        const auto sentView = viewOf(stored, me);
        if (options.onlineUserOnly) {
            // Not kept: only the recipients online now see it, and no conversation changes.
            for (const auto& id : recipients) {
                if (id == me)
                    continue;
                if (auto* target = clientOf(id))
                    target->engineNewMessage(viewOf(stored, id));
            }
            return Result<ChatMessage>::success(sentView);
        }
        // Stored and threaded before anybody is notified, so a client that looks the id up from
        // its callback finds it.
        m_messages.insert(message.msgID, stored);
        thread.msgIDs.append(message.msgID);
        // Builds the way back from a message to the forwards that carry it, which reachable
        // climbs. The test keeps a message named twice in one forward from being entered twice.
        for (const ChatMessage& inner : std::as_const(stored.merged)) {
            if (!m_mergedInto.value(inner.msgID).contains(message.msgID))
                m_mergedInto[inner.msgID].append(message.msgID);
        }

        // One value for all recipients; being the highest so far, it moves the conversation to the
        // top of its group, pinned or unpinned, in each recipient's list.
        const qint64 activity = ++m_activity;
        for (const auto& id : recipients) {
            // Read for each recipient before their count goes up, as announceOne compares against
            // it.
            const int before = unreadTotal(id);
            // The condition covers both tests before the question mark. When amy writes to bob,
            // amy's state has the peer "bob" and bob's has the peer "amy"; in a group everybody's
            // peer is the group.
            auto& state = stateOf(id, type, id == me || toGroup ? peer : me);
            const bool added = !state.listed;
            state.listed = true;
            state.activity = activity;
            if (id != me) {
                if (!options.isExcludedFromUnreadCount)
                    ++state.unread;
                if (toGroup) {
                    // If the list holds AllMembers and bob, bob gets AtAllAtMe and the others
                    // AtAll. If it holds only bob, bob gets AtMe and the others no entry.
                    const bool atAll = message.groupAtUserList.contains(AtType::AllMembers);
                    const bool atMe = message.groupAtUserList.contains(id);
                    if (atAll || atMe)
                        state.atInfos.append(ChatGroupAtInfo { message.seq->toLongLong(),
                            atAll && atMe ? AtType::AtAllAtMe : (atMe ? AtType::AtMe : AtType::AtAll) });
                }
                // The message goes out before the conversation change, so a client already has the
                // message when the new record arrives.
                if (auto* target = clientOf(id))
                    target->engineNewMessage(viewOf(stored, id));
            }
            announceOne(id, state, added, before);
        }
        return Result<ChatMessage>::success(sentView);
    });
}

// Walks the thread from an anchor and collects what the caller can see. Hidden messages do not use
// up the count, so a page is short only when the thread runs out. Both directions return the
// newest message first.
ChatEngine::Result<QList<ChatMessage>> ChatEngine::history(ChatEngineObserver* client, const ChatHistoryQuery& query)
{
    return signedIn<QList<ChatMessage>>(client, [&](const QString& me) -> Result<QList<ChatMessage>> {
        const bool group = !query.groupID.isEmpty();
        if (group == !query.userID.isEmpty() || query.count <= 0)
            return fail<QList<ChatMessage>>(
                ChatCode::InvalidParameter, QStringLiteral("give either a user or a group"));
        if (group) {
            const auto found = groupOfMember(query.groupID, me);
            if (!found.ok())
                return Result<QList<ChatMessage>>::failureOf(found);
        }
        const auto thread = m_threads.value(threadOf(
            group ? ConversationType::Group : ConversationType::C2C, me, group ? query.groupID : query.userID));
        // -1 stands for no anchor: the older direction then begins at the end of the thread, the
        // newer one at its start.
        qsizetype anchor = -1;
        // A page from a sequence number holds that message itself; one from an id starts beside it.
        bool inclusive = false;
        // An id takes precedence if a sequence number is given as well.
        if (query.lastMsgID && !query.lastMsgID->isEmpty()) {
            anchor = thread.msgIDs.indexOf(*query.lastMsgID);
            if (anchor < 0)
                return fail<QList<ChatMessage>>(ChatCode::NoSuchMessage, QStringLiteral("no such message"));
        } else if (query.lastMsgSeq) {
            // A search is needed because gaps in the numbers keep a sequence number from giving
            // the position.
            for (qsizetype i = 0; i < thread.msgIDs.size() && anchor < 0; ++i) {
                const auto& stored = m_messages[thread.msgIDs[i]];
                if (stored.message.seq.value_or(QString()).toLongLong() == *query.lastMsgSeq && visibleTo(stored, me))
                    anchor = i;
            }
            if (anchor < 0)
                return fail<QList<ChatMessage>>(ChatCode::NoSuchMessage, QStringLiteral("no such message"));
            inclusive = true;
        }
        QList<ChatMessage> page;
        // Take visible messages 1 to 5 and a count of 2. From the id of 3, newer gives 5, 4 and
        // older gives 2, 1; from sequence number 3, newer gives 4, 3 and older gives 3, 2.
        // Prepending here keeps the newest in front although the loop runs forward.
        if (query.direction == HistoryDirection::Newer) {
            for (auto i = inclusive ? anchor : anchor + 1; i < thread.msgIDs.size() && page.size() < query.count; ++i) {
                const auto& stored = m_messages[thread.msgIDs[i]];
                if (visibleTo(stored, me))
                    page.prepend(viewOf(stored, me));
            }
        } else {
            const qsizetype start = anchor < 0 ? thread.msgIDs.size() - 1 : (inclusive ? anchor : anchor - 1);
            for (auto i = start; i >= 0 && page.size() < query.count; --i) {
                const auto& stored = m_messages[thread.msgIDs[i]];
                if (visibleTo(stored, me))
                    page.append(viewOf(stored, me));
            }
        }
        return Result<QList<ChatMessage>>::success(page);
    });
}

ChatEngine::Result<QList<ChatMessage>> ChatEngine::findMessages(ChatEngineObserver* client, const QStringList& msgIDs)
{
    return visibleRecords<ChatMessage>(
        client, msgIDs, [this](const StoredMessage& stored, const QString& me) { return viewOf(stored, me); });
}

// Finds a message the viewer may read, either in one of their own conversations or inside a merged
// forward that reaches them. The result is the stored form; callers wanting the viewer's side pass
// it through viewOf.
std::optional<ChatMessage> ChatEngine::reachable(const QString& viewer, const QString& msgID) const
{
    // Seen directly, the message comes as it is now, recalled or not; through a forward it comes
    // as it was copied.
    if (const auto* stored = visibleMessage(viewer, msgID))
        return stored->message;
    const QStringList direct = m_mergedInto.value(msgID);
    if (direct.isEmpty())
        return std::nullopt;
    // Up through the merged forwards that carry it, each looked at once, until one is
    // in a conversation of the viewer's.
    QSet<QString> seen { msgID };
    // Goes outwards level by level, and the number counts the forwards around the message. If f1
    // carries the message and f2 carries f1, a viewer who sees only f2 is found at depth 2,
    // provided MaxMergedDepth allows it.
    QList<std::pair<QString, int>> queue;
    for (const QString& carrier : direct)
        queue.append({ carrier, 1 });
    bool found = false;
    for (qsizetype i = 0; i < queue.size() && !found; ++i) {
        const auto [id, depth] = queue.at(i);
        // The same carrier can be queued along several paths; `seen` makes sure it is examined
        // once, and the depth limit ends long chains.
        if (seen.contains(id) || depth > MaxMergedDepth)
            continue;
        seen.insert(id);
        if (visibleMessage(viewer, id)) {
            found = true;
            break;
        }
        for (const QString& next : m_mergedInto.value(id))
            queue.append({ next, depth + 1 });
    }
    if (!found)
        return std::nullopt;
    // Every carrier holds it as it was when forwarded.
    for (const ChatMessage& inner : m_messages.constFind(direct.first())->merged) {
        if (inner.msgID == msgID)
            return inner;
    }
    return std::nullopt;
}

// Opens a merged forward for anyone who can reach it, even if they see none of the original
// conversations. The messages come from the copies stored with the forward.
ChatEngine::Result<QList<ChatMessage>> ChatEngine::mergedMessages(ChatEngineObserver* client, const QString& msgID)
{
    return signedIn<QList<ChatMessage>>(client, [&](const QString& me) -> Result<QList<ChatMessage>> {
        const auto seen = reachable(me, msgID);
        if (!seen)
            return fail<QList<ChatMessage>>(ChatCode::NoSuchMessage, QStringLiteral("no such message"));
        if (seen->elemType != ElemType::Merger)
            return fail<QList<ChatMessage>>(ChatCode::InvalidParameter, QStringLiteral("not a merged forward"));
        QList<ChatMessage> list;
        // constFind needs no test against the end: reachable has returned this id, and copies
        // inside forwards stem from messages held in m_messages. viewOf reads only the message
        // part of a StoredMessage, so the other parts can stay empty.
        for (const ChatMessage& inner : m_messages.constFind(msgID)->merged)
            list.append(viewOf(StoredMessage { inner, {}, {}, {}, {} }, me));
        return Result<QList<ChatMessage>>::success(list);
    });
}

// Hands out the stored form instead of the caller's view, so userID still names the original
// receiver. A recalled message is answered as if it did not exist.
ChatEngine::Result<ChatMessage> ChatEngine::forwardSource(ChatEngineObserver* client, const QString& msgID)
{
    return signedIn<ChatMessage>(client, [&](const QString& me) -> Result<ChatMessage> {
        const auto seen = reachable(me, msgID);
        if (!seen || seen->status == MessageStatus::Recalled)
            return fail<ChatMessage>(ChatCode::NoSuchMessage, QStringLiteral("no such message"));
        return Result<ChatMessage>::success(*seen);
    });
}

// Marks the message as recalled and keeps it in its thread, so anchors and sequence numbers stay
// valid. Copies inside merged forwards are separate and do not change.
ChatEngine::Result<> ChatEngine::revoke(ChatEngineObserver* client, const QString& msgID)
{
    return signedIn<None>(client, [&](const QString& me) -> Result<> {
        if (!visibleMessage(me, msgID))
            return fail<None>(ChatCode::NoSuchMessage, QStringLiteral("no such message"));
        auto& message = m_messages[msgID].message;
        if (message.sender != me)
            return fail<None>(ChatCode::NotMessageSender, QStringLiteral("only the sender may recall a message"));
        // The window excludes its end: at an age of exactly RecallWindowSeconds it is too late.
        if (nowSeconds() - message.timestamp >= RecallWindowSeconds)
            return fail<None>(ChatCode::RecallTooLate, QStringLiteral("too late to recall the message"));
        message.status = MessageStatus::Recalled;
        // Copied after the status has changed, so the recipients' records and the checks below
        // work on the recalled message, and no reference into m_messages is held while client code
        // runs.
        const auto stored = m_messages.value(msgID);
        for (const auto& id : participants(stored)) {
            auto* target = clientOf(id);
            // Those who have cleared or deleted the message are not told, as it no longer exists
            // for them.
            if (!target || !visibleTo(stored, id))
                continue;
            if (id != me)
                target->engineMessageRevoked(msgID);
            const auto [type, peer] = conversationOf(stored.message, id);
            auto& state = stateOf(id, type, peer);
            // The record may carry this message as its last one, so a listed conversation is
            // announced again for everyone who sees it, the sender included.
            if (state.listed)
                announce(id, {}, { &state }, unreadTotal(id));
        }
        return Result<>::success();
    });
}

// Removes messages for the caller alone, by noting their ids in the caller's own states. All ids
// are checked before the first is noted, so a bad one leaves nothing half done.
ChatEngine::Result<> ChatEngine::deleteMessages(ChatEngineObserver* client, const QStringList& msgIDs)
{
    return signedIn<None>(client, [&](const QString& me) -> Result<> {
        for (const auto& id : msgIDs) {
            if (!visibleMessage(me, id))
                return fail<None>(ChatCode::NoSuchMessage, QStringLiteral("no such message"));
        }
        QStringList touched;
        for (const auto& id : msgIDs) {
            const auto [type, peer] = conversationOf(m_messages[id].message, me);
            auto& state = stateOf(me, type, peer);
            state.deleted.insert(id);
            if (state.listed)
                touched.append(conversationIdOf(type, state.peer));
        }
        // Pointers are taken only now: creating states above may have moved them.
        touched.removeDuplicates();
        QList<ConversationState*> changed;
        for (const auto& conversationID : std::as_const(touched))
            changed.append(&m_conversations[me][conversationID]);
        // Unread counts are not touched, so only the records go out; their last message may have
        // moved back to an earlier one.
        announce(me, {}, changed, unreadTotal(me));
        return Result<>::success();
    });
}

// The sender counts neither as reader nor as unread: 5 members with 2 readers give 5 - 1 - 2 = 2
// unread. Membership is taken as it is now, so a later joiner raises the unread number; the lower
// bound keeps it from going negative.
ChatMessageReceipt ChatEngine::groupReceipt(const StoredMessage& stored) const
{
    const int members = int(m_groups.value(stored.message.groupID).members.size());
    const int read = int(stored.readers.size());
    return ChatMessageReceipt { stored.message.msgID, {}, stored.message.groupID, false, nowSeconds(), read,
        std::max(0, members - 1 - read) };
}

// Checks all ids before recording anything, so a message that is hidden, unknown or not in a group
// refuses the whole call.
ChatEngine::Result<> ChatEngine::sendReadReceipts(ChatEngineObserver* client, const QStringList& msgIDs)
{
    return signedIn<None>(client, [&](const QString& me) -> Result<> {
        for (const auto& id : msgIDs) {
            const auto* stored = visibleMessage(me, id);
            if (!stored || stored->message.groupID.isEmpty())
                return fail<None>(ChatCode::NoSuchMessage, QStringLiteral("no such group message"));
        }
        for (const auto& id : msgIDs) {
            auto& stored = m_messages[id];
            // Messages that asked for no receipt, the caller's own and those already acknowledged
            // are passed over without an error. Each reader is thus counted once, and a repeated
            // call sends nothing.
            if (!stored.message.needReadReceipt || stored.message.sender == me || stored.readers.contains(me))
                continue;
            stored.readers.insert(me);
            if (auto* sender = clientOf(stored.message.sender))
                sender->engineGroupReadReceipts({ groupReceipt(stored) });
        }
        return Result<>::success();
    });
}

// One message the caller cannot see fails the whole request, unlike findMessages, which leaves it
// out.
ChatEngine::Result<QList<ChatMessageReceipt>> ChatEngine::readReceipts(
    ChatEngineObserver* client, const QStringList& msgIDs)
{
    return signedIn<QList<ChatMessageReceipt>>(client, [&](const QString& me) -> Result<QList<ChatMessageReceipt>> {
        QList<ChatMessageReceipt> list;
        for (const auto& id : msgIDs) {
            const auto* stored = visibleMessage(me, id);
            if (!stored)
                return fail<QList<ChatMessageReceipt>>(ChatCode::NoSuchMessage, QStringLiteral("no such message"));
            if (stored->message.groupID.isEmpty()) {
                // One-to-one messages keep no list of readers, so the answer comes from the read
                // mark viewOf works out. It is false for messages the caller received.
                const auto view = viewOf(*stored, me);
                list.append(
                    ChatMessageReceipt { id, view.userID, {}, view.isPeerRead.value_or(false), nowSeconds(), 0, 0 });
            } else {
                list.append(groupReceipt(*stored));
            }
        }
        return Result<QList<ChatMessageReceipt>>::success(list);
    });
}

ChatMessageReactions ChatEngine::reactionsRecord(const StoredMessage& stored, const QString& viewer) const
{
    ChatMessageReactions record;
    record.msgID = stored.message.msgID;
    for (const auto& [reactionID, users] : stored.reactions) {
        // react leaves an entry behind when its last user withdraws, so empty ones are skipped
        // here. The count covers all users but the list stops at ten: with 14 users it says 14 and
        // names the first 10, while contains still searches all 14.
        if (!users.isEmpty())
            record.reactionList.append(
                ChatReaction { reactionID, int(users.size()), users.mid(0, 10), users.contains(viewer) });
    }
    return record;
}

// Adding a reaction twice, or removing one that is not there, succeeds without an event, so
// clients may repeat a request.
ChatEngine::Result<> ChatEngine::react(
    ChatEngineObserver* client, const QString& msgID, const QString& reactionID, bool add)
{
    return signedIn<None>(client, [&](const QString& me) -> Result<> {
        if (!visibleMessage(me, msgID))
            return fail<None>(ChatCode::NoSuchMessage, QStringLiteral("no such message"));
        if (reactionID.isEmpty())
            return fail<None>(ChatCode::InvalidParameter, QStringLiteral("reaction id is empty"));
        auto& reactions = m_messages[msgID].reactions;
        auto entry
            = std::find_if(reactions.begin(), reactions.end(), [&](const auto& r) { return r.first == reactionID; });
        if (add) {
            // New reactions go to the end, so the entries keep the order in which they were first
            // used. The iterator must be taken from insert, since the old one is just the end.
            if (entry == reactions.end())
                entry = reactions.insert(reactions.end(), { reactionID, {} });
            if (entry->second.contains(me))
                return Result<>::success();
            entry->second.append(me);
        } else {
            if (entry == reactions.end() || !entry->second.removeOne(me))
                return Result<>::success();
        }
        // Works on a copy taken after the change. Each participant gets a record of their own,
        // because its last value says whether that viewer is among the users.
        const auto stored = m_messages.value(msgID);
        for (const auto& id : participants(stored)) {
            if (auto* target = clientOf(id); target && visibleTo(stored, id))
                target->engineReactionsChanged({ reactionsRecord(stored, id) });
        }
        return Result<>::success();
    });
}

ChatEngine::Result<QList<ChatMessageReactions>> ChatEngine::reactions(
    ChatEngineObserver* client, const QStringList& msgIDs)
{
    return visibleRecords<ChatMessageReactions>(
        client, msgIDs, [this](const StoredMessage& stored, const QString& me) { return reactionsRecord(stored, me); });
}

// ---- groups --------------------------------------------------------------------

ChatEngine::Result<QList<ChatGroupInfo>> ChatEngine::joinedGroups(ChatEngineObserver* client)
{
    return signedIn<QList<ChatGroupInfo>>(client, [&](const QString& me) -> Result<QList<ChatGroupInfo>> {
        QList<ChatGroupInfo> list;
        for (const auto& group : std::as_const(m_groups)) {
            if (const auto* member = memberOf(group, me)) {
                auto info = group.info;
                info.memberCount = int(group.members.size());
                info.role = member->role;
                // May create the caller's state for this group. That touches m_conversations only,
                // not the groups being walked.
                info.recvOpt = stateOf(me, ConversationType::Group, info.groupID).recvOpt;
                list.append(info);
            }
        }
        // Sorted by id, so the result does not depend on the order in which the table is walked.
        std::sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.groupID < b.groupID; });
        return Result<QList<ChatGroupInfo>>::success(list);
    });
}

// A single unknown id fails the whole request. Groups the caller does not belong to are answered
// too, with a role of 0.
ChatEngine::Result<QList<ChatGroupInfo>> ChatEngine::groupsInfo(ChatEngineObserver* client, const QStringList& groupIDs)
{
    return signedIn<QList<ChatGroupInfo>>(client, [&](const QString& me) -> Result<QList<ChatGroupInfo>> {
        QList<ChatGroupInfo> list;
        for (const auto& id : groupIDs) {
            const auto group = m_groups.constFind(id);
            if (group == m_groups.constEnd())
                return fail<QList<ChatGroupInfo>>(ChatCode::NoSuchGroup, QStringLiteral("no such group"));
            auto info = group->info;
            info.memberCount = int(group->members.size());
            const auto* member = memberOf(*group, me);
            info.role = member ? member->role : 0;
            list.append(info);
        }
        return Result<QList<ChatGroupInfo>>::success(list);
    });
}

// Open to members of the group only. An empty onlyUserIDs means everybody; otherwise the result
// follows the order of the ids and leaves out those who are not members.
ChatEngine::Result<QList<ChatGroupMember>> ChatEngine::groupMembers(
    ChatEngineObserver* client, const QString& groupID, const QStringList& onlyUserIDs)
{
    return signedIn<QList<ChatGroupMember>>(client, [&](const QString& me) -> Result<QList<ChatGroupMember>> {
        const auto found = groupOfMember(groupID, me);
        if (!found.ok())
            return Result<QList<ChatGroupMember>>::failureOf(found);
        const Group* group = found.data;
        QList<ChatGroupMember> list;
        if (onlyUserIDs.isEmpty()) {
            for (const auto& member : group->members)
                list.append(memberRecord(*group, member));
        } else {
            for (const auto& id : onlyUserIDs) {
                if (const auto* member = memberOf(*group, id))
                    list.append(memberRecord(*group, *member));
            }
        }
        return Result<QList<ChatGroupMember>>::success(list);
    });
}

// Takes one of two paths: a Meeting group admits the user at once, while other types file a
// request that the owner settles through handleGroupApplication.
ChatEngine::Result<> ChatEngine::joinGroup(ChatEngineObserver* client, const QString& groupID, const QString& message)
{
    return signedIn<None>(client, [&](const QString& me) -> Result<> {
        auto group = m_groups.find(groupID);
        if (group == m_groups.end())
            return fail<None>(ChatCode::NoSuchGroup, QStringLiteral("no such group"));
        if (memberOf(*group, me))
            return fail<None>(ChatCode::AlreadyGroupMember, QStringLiteral("already a member of the group"));
        if (group->info.groupType == GroupType::Meeting) {
            group->members.append(Member { me, GroupMemberRole::Member, {}, nowSeconds() });
            const auto record = memberRecord(*group, group->members.last());
            // The newcomer is already in the list and so receives the event about themselves as
            // well.
            for (const auto& member : std::as_const(group->members)) {
                if (auto* target = clientOf(member.userID))
                    target->engineMembersEntered(groupID, { record });
            }
            return Result<>::success();
        }
        const auto profile = profileOf(me);
        // A waiting request just gets the new text, and the owner is not notified again, so a user
        // has at most one unhandled request in a group. Requests already handled do not stand in
        // the way of a new one.
        for (auto& application : group->applications) {
            if (application.fromUser == me && application.handleStatus == ApplicationHandleStatus::Unhandled) {
                application.requestMsg = message;
                return Result<>::success();
            }
        }
        group->applications.append(ChatGroupApplication { groupID, me, profile.nickName, profile.faceUrl,
            group->info.owner, nowSeconds(), message, {}, 0, ApplicationHandleStatus::Unhandled, 0 });
        // Describes somebody who is not a member yet, hence a role and join time of 0.
        const ChatGroupMember applicant { me, profile.nickName, {}, {}, profile.faceUrl, 0, 0 };
        if (auto* owner = clientOf(group->info.owner))
            owner->engineJoinApplicationReceived(groupID, applicant, message);
        return Result<>::success();
    });
}

// Collects the requests of the groups the caller owns. Handled ones stay in the list with their
// outcome, so handleStatus has to be looked at.
ChatEngine::Result<QList<ChatGroupApplication>> ChatEngine::groupApplications(ChatEngineObserver* client)
{
    return signedIn<QList<ChatGroupApplication>>(client, [&](const QString& me) -> Result<QList<ChatGroupApplication>> {
        QList<ChatGroupApplication> list;
        for (const auto& group : std::as_const(m_groups)) {
            if (group.info.owner == me)
                list.append(group.applications);
        }
        return Result<QList<ChatGroupApplication>>::success(list);
    });
}

ChatEngine::Result<> ChatEngine::handleGroupApplication(
    ChatEngineObserver* client, const QString& groupID, const QString& fromUser, const QString& reason, bool accept)
{
    return signedIn<None>(client, [&](const QString& me) -> Result<> {
        auto group = m_groups.find(groupID);
        if (group == m_groups.end())
            return fail<None>(ChatCode::NoSuchGroup, QStringLiteral("no such group"));
        if (group->info.owner != me)
            return fail<None>(ChatCode::NotGroupOwner, QStringLiteral("only the owner handles requests"));
        // Looks for the waiting request only, since earlier handled ones from the same user remain
        // in the list.
        auto application = std::find_if(group->applications.begin(), group->applications.end(), [&](const auto& a) {
            return a.fromUser == fromUser && a.handleStatus == ApplicationHandleStatus::Unhandled;
        });
        if (application == group->applications.end())
            return fail<None>(ChatCode::NoSuchApplication, QStringLiteral("no such request"));
        // Once marked, the request is no longer found above, so handling it a second time fails
        // with NoSuchApplication and cannot add the member twice.
        application->handleStatus = ApplicationHandleStatus::HandledBySelf;
        application->handleResult = accept ? 1 : 0;
        application->handledMsg = reason;
        // Built before the append below, which may move the member list. The dereference relies on
        // createGroup having made the owner a member.
        const auto ownerRecord = memberRecord(*group, *memberOf(*group, me));
        if (accept) {
            group->members.append(Member { fromUser, GroupMemberRole::Member, {}, nowSeconds() });
            const auto record = memberRecord(*group, group->members.last());
            for (const auto& member : std::as_const(group->members)) {
                // The applicant is left out here and learns of the outcome through
                // engineApplicationProcessed, which is also sent on a refusal.
                if (auto* target = clientOf(member.userID); target && member.userID != fromUser)
                    target->engineMembersEntered(groupID, { record });
            }
        }
        if (auto* applicant = clientOf(fromUser))
            applicant->engineApplicationProcessed(groupID, ownerRecord, accept, reason);
        return Result<>::success();
    });
}

// ---- friendship ----------------------------------------------------------------

ChatEngine::Result<QList<ChatFriendInfo>> ChatEngine::friends(ChatEngineObserver* client)
{
    return signedIn<QList<ChatFriendInfo>>(client, [&](const QString& me) -> Result<QList<ChatFriendInfo>> {
        QList<ChatFriendInfo> list;
        // value() gives an empty list to a user without friends and adds no entry to the table.
        // Profiles are read now, so they are up to date.
        for (const auto& id : m_friends.value(me))
            list.append(ChatFriendInfo { id, {}, profileOf(id) });
        return Result<QList<ChatFriendInfo>>::success(list);
    });
}

// Reading the list does not mark it as read; the unread number stays until
// setFriendApplicationsRead or until requests are handled.
ChatEngine::Result<ChatFriendApplicationList> ChatEngine::friendApplications(ChatEngineObserver* client)
{
    return signedIn<ChatFriendApplicationList>(client, [&](const QString& me) -> Result<ChatFriendApplicationList> {
        return Result<ChatFriendApplicationList>::success(
            ChatFriendApplicationList { m_unreadFriendApplications.value(me), m_friendApplications.value(me) });
    });
}

// Files a request with the other user; nobody becomes a friend before handleFriendApplication
// accepts it. Asking for oneself is refused like asking for an unknown user.
ChatEngine::Result<> ChatEngine::addFriend(ChatEngineObserver* client, const QString& userID, const QString& wording)
{
    return signedIn<None>(client, [&](const QString& me) -> Result<> {
        if (!m_users.contains(userID) || userID == me)
            return fail<None>(ChatCode::NoSuchUser, QStringLiteral("no such user"));
        if (m_friends.value(me).contains(userID))
            return fail<None>(ChatCode::AlreadyFriend, QStringLiteral("already a friend"));
        // Requests are filed under the user who receives them, so the caller's id is what tells
        // them apart inside the list.
        auto& applications = m_friendApplications[userID];
        // While a request is waiting, another one succeeds without effect: the first wording
        // stands, the unread number does not grow and no event is sent.
        for (const auto& application : applications) {
            if (application.userID == me)
                return Result<>::success();
        }
        const auto profile = profileOf(me);
        const ChatFriendApplication application { me, profile.nickName, profile.faceUrl, nowSeconds(), {}, wording, 1 };
        applications.append(application);
        ++m_unreadFriendApplications[userID];
        if (auto* target = clientOf(userID))
            target->engineFriendApplicationsAdded({ application });
        return Result<>::success();
    });
}

// Removes the request whether it is accepted or not. On a refusal only the caller gets an event;
// the applicant is not told.
ChatEngine::Result<> ChatEngine::handleFriendApplication(ChatEngineObserver* client, const QString& userID, bool accept)
{
    return signedIn<None>(client, [&](const QString& me) -> Result<> {
        auto& applications = m_friendApplications[me];
        const auto removed = applications.removeIf([&](const auto& a) { return a.userID == userID; });
        if (removed == 0)
            return fail<None>(ChatCode::NoSuchApplication, QStringLiteral("no such request"));
        // It is not recorded which requests were read, so the number is just capped at what is
        // left: 3 unread of 3 becomes 2, while 1 unread of 3 stays 1.
        m_unreadFriendApplications[me] = std::min<int>(m_unreadFriendApplications.value(me), applications.size());
        client->engineFriendApplicationsDeleted({ userID });
        if (accept) {
            // Friendship is stored on both sides and must stay symmetric, as deleteFriends relies
            // on it. The tests avoid double entries if one side is there already.
            if (!m_friends[me].contains(userID))
                m_friends[me].append(userID);
            if (!m_friends[userID].contains(me))
                m_friends[userID].append(me);
            client->engineFriendsAdded({ ChatFriendInfo { userID, {}, profileOf(userID) } });
            if (auto* other = clientOf(userID))
                other->engineFriendsAdded({ ChatFriendInfo { me, {}, profileOf(me) } });
        }
        return Result<>::success();
    });
}

// Resets the number only; the requests themselves wait until they are handled.
ChatEngine::Result<> ChatEngine::setFriendApplicationsRead(ChatEngineObserver* client)
{
    return signedIn<None>(client, [&](const QString& me) -> Result<> {
        m_unreadFriendApplications[me] = 0;
        client->engineFriendApplicationsRead();
        return Result<>::success();
    });
}

// Ends friendships on both sides. The caller gets one event with all the ids removed, each former
// friend one that names the caller.
ChatEngine::Result<> ChatEngine::deleteFriends(ChatEngineObserver* client, const QStringList& userIDs)
{
    return signedIn<None>(client, [&](const QString& me) -> Result<> {
        QStringList removed;
        for (const auto& id : userIDs) {
            // The removal doubles as the test: an id that is not a friend removes nothing and is
            // passed over without an error. If no id was a friend, the caller gets no event
            // either.
            if (m_friends[me].removeOne(id)) {
                m_friends[id].removeOne(me);
                removed.append(id);
                if (auto* other = clientOf(id))
                    other->engineFriendsDeleted({ me });
            }
        }
        if (!removed.isEmpty())
            client->engineFriendsDeleted(removed);
        return Result<>::success();
    });
}

} // namespace kolvane::chat
