#pragma once

#include "app_export.h"
#include "chat/screens/CustomTIMUIKitConversationItem.h"

#include "platform/chat/kit/ChatPopupMenu.h"

#include <QPointer>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace kolvane::chat {
class ChatConversationController;
}

// The list of the user's conversations: rows in the model's order, the selected one
// highlighted, the next page loaded when the last row comes into view, and a
// right-click menu to clear, pin or unpin, and delete. The empty view shows only
// once the service has said there are none; a list that could not be read keeps
// the rows it had and says so once, until a read succeeds again.
class APP_EXPORT CustomTIMUIKitConversation : public QWidget {
    Q_OBJECT
public:
    using TapHandler = std::function<void(const kolvane::chat::ChatConversation&)>;
    using EmptyBuilder = std::function<QWidget*()>;

    CustomTIMUIKitConversation(std::shared_ptr<kolvane::chat::ChatConversationController> controller, TapHandler onTap,
        EmptyBuilder emptyBuilder, CustomTIMUIKitConversationItem::LastMessageBuilder lastMessageBuilder,
        QWidget* parent = nullptr);

    // The model's conversations that have a user id or a group id.
    QList<kolvane::chat::ChatConversation> getFilteredConversation() const;
    void onTapConvItem(const kolvane::chat::ChatConversation& conversation);
    QList<CustomTIMUIKitConversationItem*> rows() const;
    kolvane::chat::ChatPopupMenu* openMenu() const { return m_menu; }
    void openMenuFor(const kolvane::chat::ChatConversation& conversation, const QPoint& globalPosition);
    // The user asked for the list again: it is read afresh, and a failure is said again.
    void readAgain();
    // A change of the menu that the service refused.
    static inline const QString OperationFailedText = QStringLiteral("操作失败，请重试");

private:
    void scheduleRebuild();
    void rebuild();
    void loadMoreWhenLastRowShows();

    std::shared_ptr<kolvane::chat::ChatConversationController> m_controller;
    TapHandler m_onTap;
    EmptyBuilder m_emptyBuilder;
    CustomTIMUIKitConversationItem::LastMessageBuilder m_lastMessageBuilder;
    QScrollArea* m_scroll;
    QVBoxLayout* m_rows = nullptr;
    QPointer<kolvane::chat::ChatPopupMenu> m_menu;
    bool m_rebuildPending = false;
    // The failure has been shown; the next one is shown after a read has succeeded.
    bool m_failureShown = false;
    // The last read failed: a list with no row says so, not only the toast, which goes.
    bool m_readFailed = false;
};
