#pragma once

#include "app_export.h"
#include "platform/chat/ChatMessageListener.h"

#include <QHash>
#include <QObject>
#include <QSet>

namespace kolvane::chat {

// The reactions on the messages of one chat view, by message id: asked for in one
// batch for the messages that show, then kept current by the chat client's reaction
// events. It listens to the client of the moment while it lives.
class ChatSdk;

class APP_EXPORT ChatReactionModel : public QObject, public ChatMessageListener {
    Q_OBJECT
public:
    explicit ChatReactionModel(QObject* parent = nullptr);
    ~ChatReactionModel() override;

    // Empty until known.
    QList<ChatReaction> reactions(const QString& msgID) const { return m_byMessage.value(msgID); }
    bool isReactedByMe(const QString& msgID, const QString& reactionID) const;
    // Asks the service for this message's reactions, batched with the others asked
    // for in the same turn of the event loop; a message already asked for is not
    // asked again.
    void request(const QString& msgID);
    // Reacts with the sticker, or takes the signed-in user's reaction back when it is
    // already there. The change shows when the service reports it.
    void toggle(const QString& msgID, const QString& reactionID);
    // The reactor's nickname once the service has told it, else the user id; asks for
    // the names not known yet, once each, in one batch per turn.
    QString displayName(const QString& userID) const;
    void requestNames(const QStringList& userIDs);

    void onRecvMessageReactionsChanged(const QList<ChatMessageReactions>& changes) override;

Q_SIGNALS:
    void changed(const QString& msgID);
    void namesChanged();

private:
    void fetch();
    void put(const ChatMessageReactions& reactions);

    QHash<QString, QList<ChatReaction>> m_byMessage;
    QSet<QString> m_asked;
    QStringList m_queue;
    bool m_fetchQueued = false;
    QHash<QString, QString> m_names;
    QSet<QString> m_namesAsked;
    QStringList m_nameQueue;
    void fetchNames();
    ChatSdk* m_sdk = nullptr;
};

} // namespace kolvane::chat
