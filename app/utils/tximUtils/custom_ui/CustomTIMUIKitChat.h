#pragma once

#include "app_export.h"
#include "platform/chat/ChatConversation.h"
#include "platform/chat/ChatCreatedMessage.h"
#include "platform/chat/ChatResult.h"
#include "platform/chat/kit/ChatStickers.h"
#include "utils/tximUtils/custom_ui/CustomTIMUIKitHistoryMessageList.h"

#include <QCoroTask>
#include <QWidget>

class CustomTIMUIKitChatInput;
class QLabel;
class QPlainTextEdit;

// The chat of one conversation under the page's header: a banner of pending
// join requests in a group, the message history and the input. Switching to
// another conversation keeps the view: the draft of the one left is saved,
// the new one's draft and newest messages come in.
class APP_EXPORT CustomTIMUIKitChat : public QWidget {
    Q_OBJECT
public:
    struct Settings {
        bool showReadState = false;
        CustomMessageItemBuilder builders;
        CustomTIMUIKitHistoryMessageList::Hooks hooks;
        std::function<QWidget*(const kolvane::chat::ChatMessage&)> avatarBuilder;
        // The group's join requests were asked for (group id).
        std::function<void(const QString& groupID)> onJoinRequests;
        // Where a sticker's picture lies in the bundled folders.
        kolvane::chat::ChatStickers::PathPart emojiPathPrefix;
        kolvane::chat::ChatStickers::PathPart emojiPathSuffix;
    };

    CustomTIMUIKitChat(QWidget* header, Settings settings, QWidget* parent = nullptr);
    ~CustomTIMUIKitChat() override;

    void setConversation(const kolvane::chat::ChatConversation& conversation);
    std::optional<kolvane::chat::ChatConversation> conversation() const { return m_conversation; }
    CustomTIMUIKitHistoryMessageList* history() const { return m_history; }
    QPlainTextEdit* input() const;
    CustomTIMUIKitChatInput* inputArea() const { return m_inputArea; }
    int pendingJoinRequests() const { return m_pendingRequests; }

    // Sends the input's text and empties the input.
    void sendInput();
    QCoro::Task<bool> sendText(QString text, QString cloudCustomData = {});
    // Sends a created message to `conversation`; it shows in the history while that
    // conversation is shown.
    QCoro::Task<bool> sendCreated(kolvane::chat::ChatConversation conversation,
        kolvane::chat::ChatResult<kolvane::chat::ChatCreatedMessage> created, QString cloudCustomData = {});
    // The same once the view has gone: nothing is shown.
    static QCoro::Task<bool> sendDetached(kolvane::chat::ChatConversation conversation,
        kolvane::chat::ChatResult<kolvane::chat::ChatCreatedMessage> created);
    QCoro::Task<> resend(kolvane::chat::ChatMessage message);
    // The next text goes out as a reply to this message.
    void replyTo(const kolvane::chat::ChatMessage& message);
    std::optional<kolvane::chat::ChatMessage> repliedMessage() const { return m_replyTo; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void saveDraft();
    QCoro::Task<> refreshJoinRequests(quint64 generation);
    void openMenu(const kolvane::chat::ChatMessage& message, const QPoint& globalPos);
    QCoro::Task<> revoke(QString msgID);
    QCoro::Task<> remove(QString msgID);

    Settings m_settings;
    std::optional<kolvane::chat::ChatConversation> m_conversation;
    quint64 m_generation = 0;
    int m_pendingRequests = 0;
    QLabel* m_banner = nullptr;
    CustomTIMUIKitHistoryMessageList* m_history = nullptr;
    CustomTIMUIKitChatInput* m_inputArea = nullptr;
    QWidget* m_replyBar = nullptr;
    QLabel* m_replyText = nullptr;
    std::optional<kolvane::chat::ChatMessage> m_replyTo;
};
