#pragma once

#include "app_export.h"
#include "platform/chat/ChatConversation.h"
#include "platform/chat/kit/ChatForwarder.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QListWidget;

namespace kolvane::chat {

// The kit's forward-target screen: the user's conversations as the conversation
// list shows them (face, name, rows of its height), each with a check box that a
// click anywhere on the row turns; forwarding sends the messages to every checked
// one. The list comes from the conversation model, or from the service when the
// model has none yet.
class APP_EXPORT ChatForwardScreen : public QWidget {
    Q_OBJECT
public:
    // The face of a conversation, `side` pixels square; the kit's default head without one.
    using FaceBuilder = std::function<QWidget*(const ChatConversation& conversation, int side)>;
    static constexpr int RowHeight = 61;
    static constexpr int FaceSide = 40;

    ChatForwardScreen(QList<ChatMessage> messages, ChatForwarder::Mode mode, ChatConversation source,
        FaceBuilder faceBuilder = {}, QWidget* parent = nullptr);

    QList<ChatConversation> conversations() const { return m_conversations; }
    QList<ChatConversation> targets() const;
    // Checks the conversation with this id (for tests and keyboard-less use).
    void setChecked(const QString& conversationID, bool checked);
    QCoro::Task<ChatResult<>> forward(ChatForwarder::Progress progress = {});

Q_SIGNALS:
    void targetsChanged(int count);
    void loaded();

private:
    QCoro::Task<> load();
    void showConversations(const QList<ChatConversation>& list);
    QWidget* rowFor(const ChatConversation& conversation);

    QList<ChatMessage> m_messages;
    ChatForwarder::Mode m_mode;
    ChatConversation m_source;
    FaceBuilder m_faceBuilder;
    QList<ChatConversation> m_conversations;
    QList<QCheckBox*> m_checks;
    QListWidget* m_list = nullptr;
};

} // namespace kolvane::chat
