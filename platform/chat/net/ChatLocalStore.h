#pragma once

#include "app_export.h"
#include "platform/chat/ChatMessage.h"
#include "platform/chat/ChatSendOptions.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// This device's own values of chat messages (local custom data and number), and the
// messages written here that the service has not taken, kept in SQLite by chat user
// and message id so that they outlive the run and a sign-out; so are the drafts the
// service has not taken. They never go to the
// chat service as such. Without a usable file they are kept for this run only.
class APP_EXPORT ChatLocalStore {
public:
    // An empty path keeps the values in memory.
    explicit ChatLocalStore(const QString& path = {});
    ~ChatLocalStore();
    ChatLocalStore(const ChatLocalStore&) = delete;
    ChatLocalStore& operator=(const ChatLocalStore&) = delete;

    bool isPersistent() const { return m_persistent; }

    bool setData(const QString& userID, const QString& msgID, const QString& data);
    bool setInt(const QString& userID, const QString& msgID, int value);
    std::optional<QString> data(const QString& userID, const QString& msgID) const;
    std::optional<int> intValue(const QString& userID, const QString& msgID) const;

    // A message made here, as it is to be sent; `forwardOf` names the message whose
    // file a forward carries.
    struct Unsent {
        kolvane::chat::ChatMessage message;
        kolvane::chat::ChatSendOptions options;
        QString forwardOf;
    };
    // Kept by its created (local) id until it is sent or deleted.
    bool keepUnsent(const QString& userID, const Unsent& unsent);
    bool forgetUnsent(const QString& userID, const QString& id);
    // The user's, oldest first; a record that cannot be read is left out.
    QList<Unsent> unsent(const QString& userID) const;

    // A draft left in a conversation (none: emptied) that the service has not
    // taken yet, with when it was left (ms since the epoch): the newest draft wins.
    struct Draft {
        std::optional<QString> text;
        qint64 leftAtMs = 0;
    };
    bool keepDraft(const QString& userID, const QString& conversationID, const Draft& draft);
    // Forgets the draft only while it is still the one left at `leftAtMs`.
    bool forgetDraft(const QString& userID, const QString& conversationID, qint64 leftAtMs);
    std::optional<Draft> draft(const QString& userID, const QString& conversationID) const;
    // The user's, by conversation id.
    QHash<QString, Draft> drafts(const QString& userID) const;

    // Where the app keeps them.
    static QString defaultPath();

private:
    bool open(const QString& path);
    bool put(const char* column, const QString& userID, const QString& msgID, const QVariant& value);
    QVariant get(const char* column, const QString& userID, const QString& msgID) const;

    QString m_connection;
    bool m_persistent = false;
};
