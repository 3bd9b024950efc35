/*
 * Caches reactions and nicknames and gathers requests for them into batches. request and
 * requestNames queue new ids, and a zero timer then sends one query for the whole queue. Query
 * results and live events both pass through put, which signals only real changes. Ids are
 * remembered as asked, and a failed query releases them for another try.
 */
#include "platform/chat/kit/ChatReactionModel.h"

#include "platform/chat/ChatClientManager.h"
#include "platform/chat/kit/ChatStickerReaction.h"

#include <QPointer>
#include <QTimer>

namespace kolvane::chat {

// The client's address is also kept for comparison: the destructor and both fetches use it only
// while it is still the current client.
ChatReactionModel::ChatReactionModel(QObject* parent)
    : QObject(parent)
    , m_sdk(&ChatClientManager::instance().sdk())
{
    m_sdk->addMessageListener(this);
}

ChatReactionModel::~ChatReactionModel()
{
    // The client may have been replaced meanwhile (sign-out, tests): only the one
    // listened to is told.
    if (m_sdk == &ChatClientManager::instance().sdk())
        m_sdk->removeMessageListener(this);
}

bool ChatReactionModel::isReactedByMe(const QString& msgID, const QString& reactionID) const
{
    for (const ChatReaction& reaction : m_byMessage.value(msgID)) {
        if (reaction.reactionID == reactionID)
            return reaction.reactedByMyself;
    }
    return false;
}

void ChatReactionModel::request(const QString& msgID)
{
    if (msgID.isEmpty() || m_asked.contains(msgID))
        return;
    // Marked when queued, not when answered, so a repeated call during the query does not ask
    // twice.
    m_asked.insert(msgID);
    m_queue.append(msgID);
    if (m_fetchQueued)
        return;
    m_fetchQueued = true;
    // Fires once control is back in the event loop: ten rows asking in one turn give one query
    // with ten ids.
    QTimer::singleShot(0, this, [this] { fetch(); });
}

void ChatReactionModel::fetch()
{
    // Reset before the early return below, so that a later request can start a new timer.
    m_fetchQueued = false;
    const QStringList ids = m_queue;
    m_queue.clear();
    if (ids.isEmpty() || m_sdk != &ChatClientManager::instance().sdk())
        return;
    // Lets the callback tell whether the model still exists before it touches any member.
    QPointer<ChatReactionModel> self(this);
    QCoro::connect(
        m_sdk->getMessageReactions(ids), this, [self, ids](const ChatResult<QList<ChatMessageReactions>>& r) {
            if (!self)
                return;
            if (!r.ok()) {
                // Asked again the next time they show.
                for (const QString& id : ids)
                    self->m_asked.remove(id);
                return;
            }
            for (const ChatMessageReactions& reactions : r.data)
                self->put(reactions);
        });
}

QString ChatReactionModel::displayName(const QString& userID) const
{
    const QString name = m_names.value(userID);
    return name.isEmpty() ? userID : name;
}

void ChatReactionModel::requestNames(const QStringList& userIDs)
{
    // The queue itself serves as the flag here: it holds ids only while a timer is pending,
    // because fetchNames empties it first. It must be read before the loop adds to it.
    const bool idle = m_nameQueue.isEmpty();
    for (const QString& id : userIDs) {
        if (id.isEmpty() || m_namesAsked.contains(id))
            continue;
        m_namesAsked.insert(id);
        m_nameQueue.append(id);
    }
    if (idle && !m_nameQueue.isEmpty())
        QTimer::singleShot(0, this, [this] { fetchNames(); });
}

void ChatReactionModel::fetchNames()
{
    const QStringList ids = m_nameQueue;
    m_nameQueue.clear();
    if (ids.isEmpty() || m_sdk != &ChatClientManager::instance().sdk())
        return;
    QPointer<ChatReactionModel> self(this);
    QCoro::connect(m_sdk->getUsersInfo(ids), this, [self, ids](const ChatResult<QList<ChatUserInfo>>& r) {
        if (!self)
            return;
        if (!r.ok()) {
            // Asked again the next time they show.
            for (const QString& id : ids)
                self->m_namesAsked.remove(id);
            return;
        }
        for (const ChatUserInfo& user : r.data) {
            // Users without a nickname are not stored, so displayName keeps giving their id.
            if (!user.nickName.isEmpty())
                self->m_names.insert(user.userID, user.nickName);
        }
        Q_EMIT self->namesChanged();
    });
}

// A message whose reactions are not known yet counts as not reacted to, so the sticker is added.
void ChatReactionModel::toggle(const QString& msgID, const QString& reactionID)
{
    // Decided once, here: every retry then asks for the same change.
    ChatStickerReaction::apply(msgID, reactionID, !isReactedByMe(msgID, reactionID));
}

void ChatReactionModel::onRecvMessageReactionsChanged(const QList<ChatMessageReactions>& changes)
{
    for (const ChatMessageReactions& reactions : changes)
        put(reactions);
}

// Replaces the message's whole list. Reactions without users are dropped: counts of 2, 0 and 1
// keep the first and the third.
void ChatReactionModel::put(const ChatMessageReactions& reactions)
{
    if (reactions.msgID.isEmpty())
        return;
    QList<ChatReaction> kept;
    for (const ChatReaction& reaction : reactions.reactionList) {
        if (!reaction.reactionID.isEmpty() && reaction.totalUserCount > 0)
            kept.append(reaction);
    }
    // The contains test matters for a first, empty answer: value alone would return an equal empty
    // list, and changed would not be emitted.
    if (m_byMessage.contains(reactions.msgID) && m_byMessage.value(reactions.msgID) == kept)
        return;
    m_byMessage.insert(reactions.msgID, kept);
    Q_EMIT changed(reactions.msgID);
}

} // namespace kolvane::chat
