#pragma once

#include "app_export.h"
#include "platform/chat/ChatConversation.h"
#include "platform/chat/kit/ChatForwarder.h"

#include <QWidget>

class QListWidget;

namespace kolvane::chat {

// The kit's forward-target screen: the user's conversations, each with a check box;
// forwarding sends the messages to every checked one. The list comes from the
// conversation model, or from the service when the model has none yet.
class APP_EXPORT ChatForwardScreen : public QWidget {
    Q_OBJECT
public:
    ChatForwardScreen(
        QList<ChatMessage> messages, ChatForwarder::Mode mode, ChatConversation source, QWidget* parent = nullptr);

    QList<ChatConversation> conversations() const { return m_conversations; }
    QList<ChatConversation> targets() const;
    // Checks the conversation with this id (for tests and keyboard-less use).
    void setChecked(const QString& conversationID, bool checked);
    QCoro::Task<ChatResult<>> forward();

Q_SIGNALS:
    void targetsChanged(int count);
    void loaded();

private:
    QCoro::Task<> load();
    void showConversations(const QList<ChatConversation>& list);

    QList<ChatMessage> m_messages;
    ChatForwarder::Mode m_mode;
    ChatConversation m_source;
    QList<ChatConversation> m_conversations;
    QListWidget* m_list = nullptr;
};

} // namespace kolvane::chat
