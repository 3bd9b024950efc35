#pragma once

#include "app_export.h"
#include "chat/screens/CustomTIMUIKitHistoryMessageList.h"
#include "platform/chat/ChatConversation.h"
#include "platform/chat/ChatCreatedMessage.h"
#include "platform/chat/ChatGroupListener.h"
#include "platform/chat/ChatResult.h"
#include "platform/chat/kit/ChatForwarder.h"
#include "platform/chat/kit/ChatStickers.h"
#include "platform/chat/kit/ChatWidePopup.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

class CustomTIMUIKitChatInput;
class QLabel;
class QPlainTextEdit;
namespace kolvane::chat {
class ChatMessageSelection;
class ChatMultiSelectPanel;
class ChatReactionModel;
} // namespace kolvane::chat

// The chat of one conversation under the page's header: a banner of pending
// join requests in a group, the message history and the input. Switching to
// another conversation keeps the view: the draft of the one left is saved,
// the new one's draft and newest messages come in, and the input takes the
// keys. While a group is open, its banner and the members offered after "@"
// follow the service's news of requests and members.
class APP_EXPORT CustomTIMUIKitChat : public QWidget, public kolvane::chat::ChatGroupListener {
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
    // The service deleted the open conversation: the view is about to go, leaving nothing behind.
    void leaveDeleted();
    std::optional<kolvane::chat::ChatConversation> conversation() const { return m_conversation; }
    CustomTIMUIKitHistoryMessageList* history() const { return m_history; }
    QPlainTextEdit* input() const;
    CustomTIMUIKitChatInput* inputArea() const { return m_inputArea; }
    int pendingJoinRequests() const { return m_pendingRequests; }
    // Counts the open group's pending requests again: the service announces
    // none when a request is refused.
    void reloadJoinRequests();

    void onMemberEnter(const QString& groupID, const QList<kolvane::chat::ChatGroupMember>& members) override;
    void onMemberLeave(const QString& groupID, const kolvane::chat::ChatGroupMember& member) override;
    void onReceiveJoinApplication(
        const QString& groupID, const kolvane::chat::ChatGroupMember& member, const QString& reason) override;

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

    kolvane::chat::ChatMessageSelection* selection() const { return m_selection; }
    kolvane::chat::ChatReactionModel* reactions() const { return m_reactions; }
    kolvane::chat::ChatMultiSelectPanel* multiSelectPanel() const { return m_multiSelectPanel; }
    // Opens "转发" over the window for these messages (oldest first); a poll is never forwarded.
    void openForward(QList<kolvane::chat::ChatMessage> messages, kolvane::chat::ChatForwarder::Mode mode);
    kolvane::chat::ChatWidePopup* forwardPopup() const { return m_forwardPopup; }
    static inline const QString PollNotForwardedText = QStringLiteral("投票消息不支持转发");
    // What a failed send, resend, forward, recall or delete shows; the chat client's own words go to
    // the log only.
    static inline const QString SendFailedText = QStringLiteral("发送消息失败");
    static inline const QString RevokeFailedText = QStringLiteral("撤回失败");
    static inline const QString DeleteFailedText = QStringLiteral("删除失败");

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showSendFailure(int code, const QString& desc);
    void showFailure(const QString& text, int code, const QString& desc);
    void saveDraft();
    bool isOpenGroup(const QString& groupID) const;
    QCoro::Task<> refreshJoinRequests(quint64 generation);
    void onMessageAction(const kolvane::chat::ChatMessage& message, const QString& action);
    void followSelection();
    QCoro::Task<> revoke(QString msgID);
    QCoro::Task<> remove(QStringList msgIDs);

    Settings m_settings;
    std::optional<kolvane::chat::ChatConversation> m_conversation;
    quint64 m_generation = 0;
    // The conversations' session the open one belongs to.
    quint64 m_session = 0;
    int m_pendingRequests = 0;
    QLabel* m_banner = nullptr;
    CustomTIMUIKitHistoryMessageList* m_history = nullptr;
    CustomTIMUIKitChatInput* m_inputArea = nullptr;
    QWidget* m_replyBar = nullptr;
    QLabel* m_replyText = nullptr;
    std::optional<kolvane::chat::ChatMessage> m_replyTo;
    kolvane::chat::ChatMessageSelection* m_selection = nullptr;
    kolvane::chat::ChatReactionModel* m_reactions = nullptr;
    kolvane::chat::ChatMultiSelectPanel* m_multiSelectPanel = nullptr;
    QWidget* m_inputBox = nullptr;
    QPointer<kolvane::chat::ChatWidePopup> m_forwardPopup;
};
