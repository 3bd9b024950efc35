/*
 * Opens the pop-over menu of one chat message and carries out what is chosen in it. Opening first
 * works out where the menu goes, either at a tap point or beside the message row, then builds the
 * items from the message's state and wires the menu to the pop-over. Most actions are passed to
 * callbacks in the environment, while copying goes straight to the clipboard and stickers go to
 * the reaction model. The object belongs to the row, but the pop-over is created on the window, so
 * it is closed explicitly when the row goes.
 */
#include "chat/screens/CustomMessageToolTip.h"

#include "chat/elements/CustomMessageHoverBar.h"
#include "platform/chat/ChatTypes.h"
#include "platform/chat/kit/ChatFormFactor.h"
#include "platform/chat/kit/ChatMessageMenu.h"
#include "platform/chat/kit/ChatReactionModel.h"
#include "platform/chat/kit/ChatStickerReaction.h"
#include "platform/chat/kit/ChatTranslation.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>

using namespace kolvane::chat;

// Clamps the tap so that the menu has room. In a window 1000 wide and 700 high, c is 350: a tap at
// (800, 600) on another's message moves to (650, 380), while a tap at x 100 on one's own moves to
// 350. In a window 400 wide, c is 336.
CustomMessageToolTip::Placement CustomMessageToolTip::place(
    const QPoint& tap, const QSize& window, bool isSelf, bool fromHoverBar)
{
    const int w = window.width();
    const int c = std::min(static_cast<int>(0.84 * w), 350);
    const int x = isSelf ? std::max(tap.x(), c) : std::min(tap.x(), w - c);
    const int y = std::min(tap.y(), window.height() - 320);
    Placement placement;
    placement.point = QPoint(x, y);
    placement.edge = isSelf || fromHoverBar ? ChatPopover::Edge::Right : ChatPopover::Edge::Left;
    return placement;
}

CustomMessageToolTip::CustomMessageToolTip(
    QWidget* row, QWidget* hoverBar, const ChatMessage& message, const Environment& environment)
    : QObject(row)
    , m_row(row)
    , m_hoverBar(hoverBar)
    , m_message(message)
    , m_env(environment)
{
}

CustomMessageToolTip::~CustomMessageToolTip() { close(); }

void CustomMessageToolTip::close()
{
    if (m_popover)
        m_popover->close();
}

QList<ChatMessageMenu::Item> CustomMessageToolTip::menuItems() const
{
    QList<ChatMessageMenu::Item> items;
    // The handlers capture this copy and not the object, so they stay valid even if the row is
    // destroyed while the menu is open.
    const ChatMessage message = m_message;
    const auto act = [this, message](const QString& id) {
        const auto handler = m_env.messageAction;
        return [handler, message, id] {
            if (handler)
                handler(message, id);
        };
    };
    if (message.elemType == ElemType::Text && message.textElem) {
        const QString text = message.textElem->text;
        items.append(ChatMessageMenu::Item { QStringLiteral("copy"), ChatTranslation::tr(QStringLiteral("复制")),
            [text] { QGuiApplication::clipboard()->setText(text); } });
    }
    // Without a message id the actions further down have nothing to refer to, so the menu ends
    // here with at most copy and delete.
    if (message.msgID.isEmpty()) {
        // A message the service never took stays on this device until deleted here.
        if (message.status == MessageStatus::Failed && !message.id.isEmpty())
            items.append(ChatMessageMenu::Item {
                QStringLiteral("delete"), ChatTranslation::tr(QStringLiteral("删除")), act(QStringLiteral("delete")) });
        return items;
    }
    if (!CustomMessageHoverBar::isVoteMessage(message))
        items.append(ChatMessageMenu::Item {
            QStringLiteral("forward"), ChatTranslation::tr(QStringLiteral("转发")), act(QStringLiteral("forward")) });
    items.append(ChatMessageMenu::Item { QStringLiteral("multiSelect"), ChatTranslation::tr(QStringLiteral("多选")),
        act(QStringLiteral("multiSelect")) });
    const auto reply = m_env.reply;
    items.append(
        ChatMessageMenu::Item { QStringLiteral("reply"), ChatTranslation::tr(QStringLiteral("回复")), [reply, message] {
                                   if (reply)
                                       reply(message);
                               } });
    // The environment can supply the clock; otherwise the system time in milliseconds is used.
    const qint64 now = m_env.now ? m_env.now() : QDateTime::currentMSecsSinceEpoch();
    // Revoking needs all three: an own message, sent successfully, and still inside the time
    // limit. A message that does not say whose it is counts as one's own.
    if (message.isSelf.value_or(true) && message.status == MessageStatus::Sent
        && CustomTIMUIKitHistoryMessageListItem::isRevocable(message.timestamp, now))
        items.append(ChatMessageMenu::Item {
            QStringLiteral("revoke"), ChatTranslation::tr(QStringLiteral("撤回")), act(QStringLiteral("revoke")) });
    items.append(ChatMessageMenu::Item {
        QStringLiteral("delete"), ChatTranslation::tr(QStringLiteral("删除")), act(QStringLiteral("delete")) });
    return items;
}

void CustomMessageToolTip::open(std::optional<QPoint> tapInWindow, bool fromHoverBar, bool stickersOnly)
{
    // A second call while the menu is open closes it, so the same button works as a toggle.
    if (m_popover && m_popover->isOpen()) {
        m_popover->close();
        return;
    }
    QWidget* window = m_row->window();
    const QSize windowSize = window->size();
    // A row that nearly fills the window leaves no room beside it, so the last tap is used
    // instead: in a window 800 high this applies to rows above 450. On desktop the tap is used
    // whatever the height.
    if (!tapInWindow && (ChatFormFactor::instance().isDesktop() || m_row->height() > windowSize.height() - 350))
        tapInWindow = m_lastTapDown;

    const bool isSelf = m_message.isSelf.value_or(true);
    // Reactions are stored under the message id, so a message without one cannot take stickers.
    const bool offerStickers = m_message.elemType != ElemType::Custom && !m_message.msgID.isEmpty();
    // The sticker panel opens below, unless the pop-over has to stand below a row
    // near the top of the window.
    ChatMessageMenu::PanelSide panelSide = ChatMessageMenu::PanelSide::Below;
    QRect rowBox;
    if (!tapInWindow) {
        QWidget* line = m_row->findChild<QWidget*>(QStringLiteral("messageRow"));
        if (line)
            rowBox = QRect(line->mapTo(window, QPoint(0, 0)), line->size());
        // With less than 300 pixels above the row the pop-over goes below it, and the sticker
        // panel switches to the opposite side.
        if (rowBox.isValid() && rowBox.top() < 300)
            panelSide = ChatMessageMenu::PanelSide::Above;
    }
    auto* menu = new ChatMessageMenu(menuItems(), offerStickers, stickersOnly && offerStickers, panelSide);
    auto* popover = new ChatPopover(window, menu);
    m_popover = popover;
    // Otherwise a press on the hover bar could close the pop-over just before the click reaches
    // the toggle above, which would then open it again.
    if (m_hoverBar)
        popover->ignorePressesOn(m_hoverBar);
    const ChatMessage message = m_message;
    // A guarded pointer, because the model may be destroyed while the menu is open; the sticker
    // handler then receives null.
    const QPointer<ChatReactionModel> reactions = m_env.reactions;
    connect(menu, &ChatMessageMenu::closeRequested, popover, &ChatPopover::close);
    connect(menu, &ChatMessageMenu::stickerChosen, popover, [popover, message, reactions](int index) {
        popover->close();
        clickOnCurrentSticker(message, index, reactions);
    });

    if (tapInWindow) {
        const Placement placement = place(*tapInWindow, windowSize, isSelf, fromHoverBar);
        popover->showAt(placement.point, placement.edge, ChatPopover::Side::Below);
        return;
    }
    // Without a usable row box there is nothing to align to, so the window's top left corner
    // serves as the anchor.
    if (!rowBox.isValid()) {
        popover->showAt(QPoint(0, 0), ChatPopover::Edge::Left, ChatPopover::Side::Above);
        return;
    }
    // Measured from the row's centre, half the height plus 10 clears its edge: a row 80 high gives
    // 50.
    const int distance = qRound(m_row->height() / 2.0) + 10;
    const int centreY = rowBox.center().y();
    const ChatPopover::Side side
        = panelSide == ChatMessageMenu::PanelSide::Below ? ChatPopover::Side::Above : ChatPopover::Side::Below;
    if (isSelf) {
        // For one's own custom messages the anchor moves inwards from the right end: a row 260
        // wide gives 200.
        const int width = m_message.elemType == ElemType::Custom ? qRound(rowBox.width() / 1.3) : rowBox.width();
        popover->showAt(QPoint(rowBox.left() + width, centreY), ChatPopover::Edge::Right, side, distance);
    } else {
        popover->showAt(QPoint(rowBox.left(), centreY), ChatPopover::Edge::Left, side, distance);
    }
}

void CustomMessageToolTip::clickOnCurrentSticker(const ChatMessage& message, int index, ChatReactionModel* reactions)
{
    const QString reactionID = ChatStickerReaction::reactionID(index);
    if (reactionID.isEmpty() || message.msgID.isEmpty())
        return;
    // With a model the sticker is toggled, so choosing it again can remove it; without one it is
    // only ever added.
    if (reactions)
        reactions->toggle(message.msgID, reactionID);
    else
        ChatStickerReaction::apply(message.msgID, reactionID, true);
}
