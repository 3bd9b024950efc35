#pragma once

#include "app_export.h"

#include <QHash>
#include <QObject>
#include <QStringList>

namespace kolvane::chat {

// The global chat model's files waiting to go out, per conversation id, in the
// order they are to be sent. A file is sent only while it is still waiting:
// clearing a conversation's history or signing out empties the queue and so stops
// the files not yet sent.
class APP_EXPORT ChatWaitingFiles : public QObject {
    Q_OBJECT
public:
    static ChatWaitingFiles& instance();
    static void resetForTest();

    void add(const QString& conversationID, const QStringList& paths);
    QStringList waiting(const QString& conversationID) const { return m_files.value(conversationID); }
    // Takes `path` out of the queue; false when it no longer waits there.
    bool take(const QString& conversationID, const QString& path);
    void clear(const QString& conversationID);
    void clearAll();

Q_SIGNALS:
    void changed(const QString& conversationID);

private:
    ChatWaitingFiles();

    QHash<QString, QStringList> m_files;
};

} // namespace kolvane::chat
