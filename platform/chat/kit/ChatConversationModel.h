#pragma once

#include "app_export.h"
#include "platform/chat/ChatConversationListener.h"

#include <QCoroTask>
#include <QHash>
#include <QObject>

#include <optional>

namespace kolvane::chat {

// The kit's conversations, one for the process: keyed by conversation id, kept in
// the service's order (order key, highest first), with whether the service has more
// and which conversation the user selected. The chat client's conversation events
// keep it current; signing out clears it. Until the service has answered with a
// list it holds no word on whether there are conversations: a failed load leaves
// what it held and says that it failed.
class APP_EXPORT ChatConversationModel : public QObject, public ChatConversationListener {
    Q_OBJECT
public:
    static ChatConversationModel& instance();
    static void resetForTest();

    QList<ChatConversation> conversations() const { return m_ordered; }
    std::optional<ChatConversation> conversation(const QString& conversationID) const;
    bool hasMore() const { return m_hasMore; }
    // The service has answered with a list (maybe an empty one) since the model was cleared.
    bool isAnswered() const { return m_answered; }
    QString nextSeq() const { return m_nextSeq; }

    // Changes at each clear (a sign-out): what was opened before belongs to another session.
    quint64 session() const { return m_session; }
    // The conversation last chosen, as the list holds it now (its draft above all).
    std::optional<ChatConversation> selectedConversation() const;
    void setSelectedConversation(const std::optional<ChatConversation>& conversation);

    // A first page replaces everything; a later one adds to it.
    void replace(const QList<ChatConversation>& list, const QString& nextSeq, bool finished);
    void append(const QList<ChatConversation>& list, const QString& nextSeq, bool finished);
    void remove(const QStringList& conversationIDs);
    void clear();
    // For the message lists: the history of this conversation was emptied.
    void announceHistoryCleared(const QString& conversationID);
    // A read of the list got no usable answer.
    void announceLoadFailed();

    // The draft the user left in a conversation (none: the draft was emptied),
    // given to the service. Until the service has taken it, it is kept here for
    // the run: its conversation's row shows it, the conversation opens on it,
    // and it is given again each time the client has signed in once more.
    void saveDraft(const QString& conversationID, const std::optional<QString>& draft);
    // A draft of the conversation that the service has not taken.
    bool hasUnsavedDraft(const QString& conversationID) const { return m_unsavedDrafts.contains(conversationID); }
    std::optional<QString> unsavedDraft(const QString& conversationID) const
    {
        return m_unsavedDrafts.value(conversationID);
    }
    // Sign-out of `account`, before the chat client signs out: the open chats
    // leave their drafts here (signingOut) and the service is given them while
    // the account is still signed in, waiting at most `boundMs` for its answers.
    // Those it has not taken stay with the account for the run, to be given
    // again when it signs in next; never to another account.
    QCoro::Task<> keepDraftsAtSignOut(QString account, int boundMs = SignOutDraftWaitMs);
    static constexpr int SignOutDraftWaitMs = 5000;

    void onNewConversation(const QList<ChatConversation>& list) override;
    void onConversationChanged(const QList<ChatConversation>& list) override;
    void onConversationDeleted(const QStringList& conversationIDs) override;
    void onSyncServerFinish() override;
    void onSyncServerFailed() override;

Q_SIGNALS:
    // Whoever holds a draft not yet left here leaves it now.
    void signingOut();
    // No draft is on its way to the service.
    void draftsGiven();
    void changed();
    void historyCleared(const QString& conversationID);
    // The service deleted these conversations; an open chat of one of them closes.
    void removed(const QStringList& conversationIDs);
    void loadFailed();
    // The service answered a read of the list.
    void answered();

private:
    ChatConversationModel() = default;
    void put(const QList<ChatConversation>& list);
    void reorder();
    void giveDraft(const QString& conversationID, const std::optional<QString>& draft);
    // The drafts an account left at its last sign-out, once it is signed in again.
    QCoro::Task<> takeBackDrafts(quint64 session);

    QHash<QString, ChatConversation> m_byId;
    QList<ChatConversation> m_ordered;
    QString m_nextSeq;
    bool m_hasMore = true;
    bool m_answered = false;
    std::optional<ChatConversation> m_selected;
    QHash<QString, std::optional<QString>> m_unsavedDrafts;
    int m_draftsOnTheirWay = 0;
    // By account: the drafts the service had not taken when the account signed out.
    QHash<QString, QHash<QString, std::optional<QString>>> m_signedOutDrafts;
    quint64 m_session = 0;
};

} // namespace kolvane::chat
