/*
 * Builds a menu widget from a grid of sticker reactions, a list of actions, or both with a line
 * between them. A click on a sticker leaves as stickerChosen with the sticker's index, which the
 * receiver has to read against the same sticker list. A click on an action goes through trigger,
 * which asks for the menu to be closed and then runs the item's own action.
 */
#include "platform/chat/kit/ChatMessageMenu.h"

#include "platform/chat/kit/ChatStickerReaction.h"
#include "platform/chat/kit/ChatStickers.h"

#include <QFrame>
#include <QGridLayout>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kolvane::chat {

ChatMessageMenu::ChatMessageMenu(
    QList<Item> items, bool offerStickers, bool stickersOnly, PanelSide side, QWidget* parent)
    : QWidget(parent)
    , m_items(std::move(items))
{
    setObjectName(QStringLiteral("messageMenu"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    QWidget* panel = nullptr;
    // stickersOnly is enough to show the panel, and it suppresses the action list below even when
    // items were given. Those items stay in m_items, so itemIds and trigger still know them.
    if (offerStickers || stickersOnly) {
        panel = new QWidget(this);
        panel->setObjectName(QStringLiteral("reactionPanel"));
        auto* grid = new QGridLayout(panel);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(2);
        const QStringList& stickers = ChatStickerReaction::stickers();
        for (int i = 0; i < stickers.size(); ++i) {
            auto* button = new QToolButton(panel);
            button->setObjectName(QStringLiteral("reactionSticker_%1").arg(i));
            button->setText(stickers.at(i));
            button->setAutoRaise(true);
            button->setFixedSize(32, 32);
            QFont f = ChatStickers::emojiFont(button->font());
            f.setPixelSize(18);
            button->setFont(f);
            connect(button, &QToolButton::clicked, this, [this, i] { Q_EMIT stickerChosen(i); });
            // Division gives the row and the remainder the column: with 6 to a row, index 7 would
            // land in row 1, column 1.
            grid->addWidget(button, i / StickersPerRow, i % StickersPerRow);
        }
    }

    QWidget* actions = nullptr;
    if (!stickersOnly && !m_items.isEmpty()) {
        actions = new QWidget(this);
        actions->setObjectName(QStringLiteral("menuActions"));
        auto* list = new QVBoxLayout(actions);
        list->setContentsMargins(0, 0, 0, 0);
        list->setSpacing(0);
        for (const Item& item : std::as_const(m_items)) {
            auto* button = new QPushButton(item.name, actions);
            button->setObjectName(QStringLiteral("menuItem_") + item.id);
            button->setFlat(true);
            button->setStyleSheet(QStringLiteral("text-align: left; padding: 6px 12px;"));
            const QString id = item.id;
            // The lambda holds its own copy of the id, as it outlives the loop, and trigger looks
            // the item up at the click.
            connect(button, &QPushButton::clicked, this, [this, id] { trigger(id); });
            list->addWidget(button);
        }
    }

    // The line is made only when it has something to separate; with neither part the column stays
    // empty.
    if (panel && actions) {
        auto* divider = new QFrame(this);
        divider->setFrameShape(QFrame::HLine);
        divider->setFrameShadow(QFrame::Plain);
        divider->setForegroundRole(QPalette::Mid);
        if (side == PanelSide::Above) {
            column->addWidget(panel);
            column->addWidget(divider);
            column->addWidget(actions);
        } else {
            column->addWidget(actions);
            column->addWidget(divider);
            column->addWidget(panel);
        }
    } else if (panel) {
        column->addWidget(panel);
    } else if (actions) {
        column->addWidget(actions);
    }
}

QStringList ChatMessageMenu::itemIds() const
{
    QStringList ids;
    for (const Item& item : m_items)
        ids.append(item.id);
    return ids;
}

// The first item with the id wins. An unknown id does nothing and does not ask for closing either.
void ChatMessageMenu::trigger(const QString& id)
{
    for (const Item& item : std::as_const(m_items)) {
        if (item.id == id) {
            // The menu goes first: the action may open another view or rebuild the row.
            const auto action = item.action;
            // A receiver may destroy the menu, and m_items with it, so the action was copied
            // beforehand and no member, item or id is read after this signal. An item without an
            // action just asks for closing.
            Q_EMIT closeRequested();
            if (action)
                action();
            return;
        }
    }
}

} // namespace kolvane::chat
