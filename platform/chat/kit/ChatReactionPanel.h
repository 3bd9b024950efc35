#pragma once

#include "app_export.h"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace kolvane::chat {

class ChatReactionModel;

// The reactions under a message: one chip per sticker with how many reacted, the
// signed-in user's own marked, and beside it the names of those who reacted; a tap on
// a chip adds or takes back the user's reaction, a tap on a name tells `memberTapped`.
// Hidden while the message has none. Follows the model until either goes.
class APP_EXPORT ChatReactionPanel : public QWidget {
    Q_OBJECT
public:
    ChatReactionPanel(ChatReactionModel* model, const QString& msgID, QWidget* parent = nullptr);

    // "👍 2" … in the order the service gives them.
    QStringList chipTexts() const;
    // Who reacted with each sticker, by name, in the same order: "周小满、陈摄影".
    QStringList reactorTexts() const;

Q_SIGNALS:
    // A reactor's name was tapped.
    void memberTapped(const QString& userID);

private:
    void rebuild();
    QLabel* reactorNames(const QStringList& userIDs);

    QPointer<ChatReactionModel> m_model;
    QString m_msgID;
};

} // namespace kolvane::chat
