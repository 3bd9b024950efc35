#pragma once

#include "app_export.h"

#include <QLabel>
#include <QPointer>

namespace kolvane::chat {

class ChatReadReceiptModel;

// The read state beside the user's own group message: "未读", "{{option1}}人已读" or
// "全部已读", with both counts in its tool tip. Asks the model for the counts and
// follows it until either goes.
class APP_EXPORT ChatGroupReadReceiptView : public QLabel {
    Q_OBJECT
public:
    ChatGroupReadReceiptView(ChatReadReceiptModel* model, const QString& msgID, QWidget* parent = nullptr);

private:
    void refresh();

    QPointer<ChatReadReceiptModel> m_model;
    QString m_msgID;
};

} // namespace kolvane::chat
