#pragma once

#include "app_export.h"
#include "chat/screens/CustomTIMUIKitHistoryMessageListItem.h"
#include "platform/chat/kit/ChatMessageMenu.h"
#include "platform/chat/kit/ChatPopover.h"

#include <QObject>
#include <QPointer>

#include <optional>

// The message menu of one row in its pop-over: opened at a right click or from the
// hover bar, placed so that it stays in the window, closed again by the next opening.
// Choosing a sticker reacts to the message.
class APP_EXPORT CustomMessageToolTip : public QObject {
    Q_OBJECT
public:
    using Environment = CustomTIMUIKitHistoryMessageListItem::Environment;

    // Where a menu opened at `tap` (window coordinates) goes: the placed point, and
    // whether the pop-over's right edge (own messages, or from the hover bar) or its
    // left edge lies at the point's x. The pop-over opens below the point.
    struct Placement {
        QPoint point;
        kolvane::chat::ChatPopover::Edge edge = kolvane::chat::ChatPopover::Edge::Left;
    };
    static Placement place(const QPoint& tap, const QSize& window, bool isSelf, bool fromHoverBar);

    CustomMessageToolTip(
        QWidget* row, QWidget* hoverBar, const kolvane::chat::ChatMessage& message, const Environment& environment);
    ~CustomMessageToolTip() override;

    // Opens the menu (closes it instead when it is open). Without a tap position the
    // last press on the message is used; without that, the menu stands by the row.
    void open(std::optional<QPoint> tapInWindow, bool fromHoverBar, bool stickersOnly);
    void rememberTapDown(const QPoint& inWindow) { m_lastTapDown = inWindow; }
    void setHoverBar(QWidget* hoverBar) { m_hoverBar = hoverBar; }
    bool isOpen() const { return m_popover && m_popover->isOpen(); }
    kolvane::chat::ChatPopover* popover() const { return m_popover; }
    void close();

    // Reacts with the sticker at `index`, or takes the user's reaction back; retried
    // by the kit when the service refuses, whatever becomes of this row.
    static void clickOnCurrentSticker(
        const kolvane::chat::ChatMessage& message, int index, kolvane::chat::ChatReactionModel* reactions);

private:
    QList<kolvane::chat::ChatMessageMenu::Item> menuItems() const;

    QWidget* m_row;
    QPointer<QWidget> m_hoverBar;
    kolvane::chat::ChatMessage m_message;
    Environment m_env;
    std::optional<QPoint> m_lastTapDown;
    QPointer<kolvane::chat::ChatPopover> m_popover;
};
