#pragma once

#include "app_export.h"

#include <QPointer>
#include <QWidget>

namespace kolvane::chat {

class ChatReactionModel;

// The reactions under a message: one chip per sticker with how many reacted, the
// signed-in user's own marked; a tap on a chip adds or takes back the user's reaction.
// Hidden while the message has none. Follows the model until either goes.
class APP_EXPORT ChatReactionPanel : public QWidget {
    Q_OBJECT
public:
    ChatReactionPanel(ChatReactionModel* model, const QString& msgID, QWidget* parent = nullptr);

    // "👍 2" … in the order the service gives them.
    QStringList chipTexts() const;

private:
    void rebuild();

    QPointer<ChatReactionModel> m_model;
    QString m_msgID;
};

} // namespace kolvane::chat
