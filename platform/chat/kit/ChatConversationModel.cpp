#include "platform/chat/kit/ChatConversationModel.h"

#include "platform/chat/kit/ChatKitCore.h"

#include <QCoroSignal>
#include <QCoroTask>

#include <algorithm>
#include <chrono>

namespace kolvane::chat {

ChatConversationModel& ChatConversationModel::instance()
{
    static ChatConversationModel model;
    return model;
}

void ChatConversationModel::resetForTest()
{
    auto& model = instance();
    model.clear();
    model.m_signedOutDrafts.clear();
    model.m_draftsOnTheirWay = 0;
    model.disconnect();
}

std::optional<ChatConversation> ChatConversationModel::conversation(const QString& conversationID) const
{
    const auto it = m_byId.constFind(conversationID);
    if (it == m_byId.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<ChatConversation> ChatConversationModel::selectedConversation() const
{
    if (!m_selected)
        return std::nullopt;
    // Remembered as it was when chosen; the list has what came since, such as
    // the draft left in it when its chat closed.
    if (std::optional<ChatConversation> current = conversation(m_selected->conversationID))
        return current;
    return m_selected;
}

void ChatConversationModel::setSelectedConversation(const std::optional<ChatConversation>& conversation)
{
    m_selected = conversation;
    Q_EMIT changed();
}

void ChatConversationModel::replace(const QList<ChatConversation>& list, const QString& nextSeq, bool finished)
{
    m_byId.clear();
    put(list);
    m_nextSeq = nextSeq;
    m_hasMore = !finished;
    m_answered = true;
    reorder();
    Q_EMIT answered();
}

void ChatConversationModel::append(const QList<ChatConversation>& list, const QString& nextSeq, bool finished)
{
    put(list);
    m_nextSeq = nextSeq;
    m_hasMore = !finished;
    m_answered = true;
    reorder();
    Q_EMIT answered();
}

void ChatConversationModel::remove(const QStringList& conversationIDs)
{
    for (const auto& id : conversationIDs) {
        m_byId.remove(id);
        // Its draft goes with it: given again, it would bring the conversation back.
        m_unsavedDrafts.remove(id);
        if (m_selected && m_selected->conversationID == id)
            m_selected.reset();
    }
    reorder();
    Q_EMIT removed(conversationIDs);
}

void ChatConversationModel::clear()
{
    m_byId.clear();
    m_nextSeq.clear();
    m_hasMore = true;
    m_answered = false;
    m_selected.reset();
    // Nor are the last account's drafts given to the next one's service.
    m_unsavedDrafts.clear();
    ++m_session;
    reorder();
}

void ChatConversationModel::saveDraft(const QString& conversationID, const std::optional<QString>& draft)
{
    if (conversationID.isEmpty())
        return;
    m_unsavedDrafts.insert(conversationID, draft);
    const auto it = m_byId.find(conversationID);
    if (it != m_byId.end() && it->draftText != draft) {
        it->draftText = draft;
        // Later, as the service's own change would come: the view that leaves
        // the draft may be going away with the window.
        QMetaObject::invokeMethod(
            this, [this] { reorder(); }, Qt::QueuedConnection);
    }
    giveDraft(conversationID, draft);
}

void ChatConversationModel::giveDraft(const QString& conversationID, const std::optional<QString>& draft)
{
    ++m_draftsOnTheirWay;
    QCoro::connect(ChatKitCore::instance().sdk().setConversationDraft(conversationID, draft), this,
        [this, conversationID, draft](const ChatResult<>& result) {
            // Taken, unless the user has changed the draft since (or signed out).
            const auto it = m_unsavedDrafts.constFind(conversationID);
            if (result.ok() && it != m_unsavedDrafts.constEnd() && *it == draft)
                m_unsavedDrafts.erase(it);
            m_draftsOnTheirWay = std::max(0, m_draftsOnTheirWay - 1);
            if (m_draftsOnTheirWay == 0)
                Q_EMIT draftsGiven();
        });
}

QCoro::Task<> ChatConversationModel::keepDraftsAtSignOut(QString account, int boundMs)
{
    Q_EMIT signingOut();
    if (m_draftsOnTheirWay > 0) {
        auto given = qCoro(this, &ChatConversationModel::draftsGiven, std::chrono::milliseconds(boundMs));
        co_await given;
    }
    if (account.isEmpty() || m_unsavedDrafts.isEmpty())
        co_return;
    QHash<QString, std::optional<QString>>& kept = m_signedOutDrafts[account];
    for (auto it = m_unsavedDrafts.constBegin(); it != m_unsavedDrafts.constEnd(); ++it)
        kept.insert(it.key(), it.value());
}

QCoro::Task<> ChatConversationModel::takeBackDrafts(quint64 session)
{
    const ChatResult<QString> account = co_await ChatKitCore::instance().sdk().getLoginUser();
    if (session != m_session || !account.ok())
        co_return;
    const auto kept = m_signedOutDrafts.find(account.data);
    if (kept == m_signedOutDrafts.end())
        co_return;
    const QHash<QString, std::optional<QString>> drafts = *kept;
    m_signedOutDrafts.erase(kept);
    for (auto it = drafts.constBegin(); it != drafts.constEnd(); ++it) {
        // One left since the sign-in is newer.
        if (m_unsavedDrafts.contains(it.key()))
            continue;
        m_unsavedDrafts.insert(it.key(), it.value());
        const auto row = m_byId.find(it.key());
        if (row != m_byId.end())
            row->draftText = it.value();
        giveDraft(it.key(), it.value());
    }
    reorder();
}

void ChatConversationModel::announceHistoryCleared(const QString& conversationID)
{
    Q_EMIT historyCleared(conversationID);
}

void ChatConversationModel::announceLoadFailed() { Q_EMIT loadFailed(); }

void ChatConversationModel::onSyncServerFinish()
{
    // The client read the first conversations again after signing in: the
    // drafts the service could not take before are given again.
    m_answered = true;
    // A copy: an answer that comes at once takes its draft off the list.
    const QHash<QString, std::optional<QString>> unsaved = m_unsavedDrafts;
    for (auto it = unsaved.constBegin(); it != unsaved.constEnd(); ++it)
        giveDraft(it.key(), it.value());
    if (!m_signedOutDrafts.isEmpty())
        takeBackDrafts(m_session);
    Q_EMIT changed();
    Q_EMIT answered();
}

void ChatConversationModel::onSyncServerFailed() { announceLoadFailed(); }

void ChatConversationModel::onNewConversation(const QList<ChatConversation>& list)
{
    put(list);
    reorder();
}

void ChatConversationModel::onConversationChanged(const QList<ChatConversation>& list)
{
    put(list);
    reorder();
}

void ChatConversationModel::onConversationDeleted(const QStringList& conversationIDs) { remove(conversationIDs); }

void ChatConversationModel::put(const QList<ChatConversation>& list)
{
    for (const auto& conversation : list) {
        if (conversation.conversationID.isEmpty())
            continue;
        auto stored = m_byId.insert(conversation.conversationID, conversation);
        // The service's record lacks what it has not taken.
        const auto unsaved = m_unsavedDrafts.constFind(conversation.conversationID);
        if (unsaved != m_unsavedDrafts.constEnd())
            stored->draftText = *unsaved;
    }
}

void ChatConversationModel::reorder()
{
    m_ordered = m_byId.values();
    std::sort(m_ordered.begin(), m_ordered.end(), [](const ChatConversation& a, const ChatConversation& b) {
        if (a.orderkey != b.orderkey)
            return a.orderkey > b.orderkey;
        return a.conversationID < b.conversationID;
    });
    Q_EMIT changed();
}

} // namespace kolvane::chat
