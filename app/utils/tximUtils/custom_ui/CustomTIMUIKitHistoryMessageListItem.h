#pragma once

#include "app_export.h"
#include "platform/chat/ChatMessage.h"
#include "utils/tximUtils/custom_ui/CustomMessageItemBuilder.h"

#include <QWidget>

#include <functional>

// One row of the chat history: a time divider, a group notice, a recall
// notice (with "重新编辑" for the user's own text within two minutes), or a
// message with avatar, the sender's name in groups, its content and the
// status beside it (failed mark with resend, read state in one-to-one chats).
class APP_EXPORT CustomTIMUIKitHistoryMessageListItem : public QWidget {
    Q_OBJECT
public:
    // What the history hands every row.
    struct Environment {
        bool isGroup = false;
        bool showReadState = false;
        QString jumpMsgID;
        std::function<void()> clearJumpNow;
        std::function<void()> clearJumpLater;
        std::function<void(const QString& text)> reEdit;
        std::function<void(const kolvane::chat::ChatMessage& message)> resend;
        std::function<void(const kolvane::chat::ChatMessage& message, const QPoint& globalPos)> openMenu;
        std::function<void(const kolvane::chat::ChatMessage& message)> reply;
        // Bring the message with this id into view and make it blink.
        std::function<void(const QString& msgID)> jumpTo;
        std::function<QWidget*(const kolvane::chat::ChatMessage& message)> avatarBuilder;
        CustomMessageItemBuilder builders;
        int windowWidth = 1000;
        // Milliseconds since the epoch.
        std::function<qint64()> now;
    };

    CustomTIMUIKitHistoryMessageListItem(
        const kolvane::chat::ChatMessage& message, const Environment& environment, QWidget* parent = nullptr);

    const kolvane::chat::ChatMessage& message() const { return m_message; }
    QWidget* content() const { return m_content; }
    bool isJumpTarget() const { return m_isJumpTarget; }

    // Less than 120 s since the time stamp, the current second rounded up.
    static bool isRevocable(qint64 timestamp, qint64 nowMs);
    static bool isReplyMessage(const kolvane::chat::ChatMessage& message);
    // The quoted message's id and "sender: abstract" of a reply, else nothing.
    static std::optional<std::pair<QString, QString>> replyOf(const kolvane::chat::ChatMessage& message);
    QWidget* hoverBar() const { return m_hoverBar; }
    // Who recalled it: "您", else nickname, sender id, user id.
    static QString recallerName(const kolvane::chat::ChatMessage& message);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QWidget* messageItemBuilder(const kolvane::chat::ChatMessage& message, bool isSelf);
    QWidget* notice(const QString& text, int pixelSize = 12);
    void buildDefaultRow(bool isSelf);

    kolvane::chat::ChatMessage m_message;
    Environment m_env;
    QWidget* m_content = nullptr;
    bool m_isJumpTarget = false;
    QWidget* m_hoverBar = nullptr;
};
