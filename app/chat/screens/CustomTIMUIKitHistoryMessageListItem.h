#pragma once

#include "app_export.h"
#include "chat/elements/CustomMessageItemBuilder.h"
#include "platform/chat/ChatMessage.h"
#include "platform/chat/kit/ChatMessageSelection.h"
#include "platform/chat/kit/ChatReactionModel.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QHBoxLayout;
class QVBoxLayout;
class QTimer;
namespace kolvane::chat {
class ChatReadReceiptModel;
struct ChatTheme;
} // namespace kolvane::chat
class CustomMessageHoverBar;
class CustomMessageToolTip;

// One row of the chat history: a time divider, a group notice, a recall
// notice (with "重新编辑" for the user's own text within two minutes), or a
// message with avatar, the sender's name in groups, its content and the
// status beside it (failed mark with resend, read state: "已读"/"未读" in
// one-to-one chats, the read count of a group message that asked for receipts).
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
        // A menu action on the message: "forward", "multiSelect", "revoke", "delete".
        std::function<void(const kolvane::chat::ChatMessage& message, const QString& action)> messageAction;
        // The chat view's multi-select and the reactions it knows.
        QPointer<kolvane::chat::ChatMessageSelection> selection;
        QPointer<kolvane::chat::ChatReactionModel> reactions;
        // The read counts of the user's own group messages.
        QPointer<kolvane::chat::ChatReadReceiptModel> receipts;
        std::function<void(const kolvane::chat::ChatMessage& message)> reply;
        // Bring the message with this id into view and make it blink.
        std::function<void(const QString& msgID)> jumpTo;
        std::function<QWidget*(const kolvane::chat::ChatMessage& message)> avatarBuilder;
        CustomMessageItemBuilder builders;
        int windowWidth = 1000;
        // The width the list gives its rows; 0: not known yet.
        int rowWidth = 0;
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
    // Made when first needed: most rows are never hovered.
    QWidget* hoverBar();
    // How often a shown hover bar checks that the pointer is still there.
    static constexpr int HoverCheckMs = 200;
    CustomMessageToolTip* toolTip() const { return m_toolTip; }
    // Made when first needed, hidden outside multi-select.
    QCheckBox* checkBox();
    // The height at a width stands until the row's own layout is asked to
    // change: the list asks every row in view again whenever one row changes.
    int heightForWidth(int width) const override;
    QSize minimumSizeHint() const override;
    // Who recalled it: "您", else nickname, sender id, user id.
    static QString recallerName(const kolvane::chat::ChatMessage& message);
    // Lays the message out for a row this wide: the content keeps to the room
    // beside the avatar and the marks, at most 0.77 of the row, and its words
    // wrap inside it. The list calls it before it measures the row.
    void fitTo(int width);
    static constexpr double ContentShare = 0.77;
    // Lays "您确定要重发这条消息么？" over the window of `context`: true for
    // "确定"; nothing for "取消" or a click beside it.
    static QCoro::Task<std::optional<bool>> showResendMsgFailDialog(QWidget* context);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    QWidget* messageItemBuilder(const kolvane::chat::ChatMessage& message, bool isSelf);
    QWidget* notice(const QString& text, int pixelSize = 12);
    void buildDefaultRow(bool isSelf);
    void buildUnreadDivider(const kolvane::chat::ChatTheme& theme);
    void onHoverTap(const QString& id, const QPoint& inWindow);
    void followSelection();
    // Hides the hover bar once the pointer is no longer over the row, also
    // where no leave event comes: a row scrolled or moved away under a still
    // pointer, a pointer that left while a dialog held it.
    void checkPointerStillOver();
    // The hover bar floats beside the content, on the side away from the
    // avatar, over the row rather than in its layout: shown or hidden, it
    // takes no room from the message or its marks.
    void placeHoverBar();

    kolvane::chat::ChatMessage m_message;
    Environment m_env;
    QWidget* m_content = nullptr;
    bool m_isJumpTarget = false;
    CustomMessageHoverBar* m_hoverBar = nullptr;
    QTimer* m_hoverCheck = nullptr;
    CustomMessageToolTip* m_toolTip = nullptr;
    QCheckBox* m_check = nullptr;
    QWidget* m_line = nullptr;
    QHBoxLayout* m_lineLayout = nullptr;
    QHBoxLayout* m_bubbleLine = nullptr;
    QVBoxLayout* m_status = nullptr;
    QWidget* m_avatar = nullptr;
    QWidget* m_shownContent = nullptr;
    QWidget* m_unplayedDot = nullptr;
    QHBoxLayout* m_selectLine = nullptr;
    mutable int m_measuredWidth = -1;
    mutable int m_measuredHeight = 0;
    mutable std::optional<QSize> m_minimumSize;
    int m_contentMaximum = QWIDGETSIZE_MAX;
    int m_fittedWidth = 0;
    bool m_isSelf = true;
};
