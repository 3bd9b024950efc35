/*
 * Builds a tabbed picker of buttons, complete at construction. Each page comes from grid(), which
 * makes a scroll area and lets a callback fill its layout. The callbacks run before grid()
 * returns, so they may refer to the constructor's arguments and locals; the click handlers live on
 * and hold copies. A choice leaves the panel as a signal, and inserting or sending is up to the
 * receiver.
 */
#include "platform/chat/kit/ChatStickerPanel.h"

#include "platform/chat/kit/ChatTranslation.h"

#include <QGridLayout>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kolvane::chat {

namespace {
QWidget* grid(QWidget* parent, int columns, const std::function<void(QGridLayout*, int columns)>& fill)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget(scroll);
    auto* layout = new QGridLayout(body);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    fill(layout, columns);
    // Must follow fill(), since rowCount() depends on the buttons placed. Eight stickers in 6
    // columns take rows 0 and 1, so row 2 and column 6 get the stretch and the buttons stay packed
    // at the top left.
    layout->setRowStretch(layout->rowCount(), 1);
    layout->setColumnStretch(columns, 1);
    scroll->setWidget(body);
    return scroll;
}
} // namespace

ChatStickerPanel::ChatStickerPanel(ChatStickers::PathPart prefix, ChatStickers::PathPart suffix, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("stickerPanel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_tabs = new QTabWidget(this);
    m_tabs->setDocumentMode(true);
    m_tabs->setTabPosition(QTabWidget::South);
    column->addWidget(m_tabs);
    // The emoji tab is named by an emoji.
    m_tabs->tabBar()->setFont(ChatStickers::emojiFont(m_tabs->tabBar()->font()));

    m_tabs->addTab(grid(m_tabs, 10,
                       [this](QGridLayout* layout, int columns) {
                           const QStringList& all = ChatStickers::emojis();
                           for (int i = 0; i < all.size(); ++i) {
                               // Created without a parent; addWidget() below hands it to the page
                               // body that owns the layout.
                               auto* button = new QToolButton;
                               button->setObjectName(QStringLiteral("emoji"));
                               button->setAutoRaise(true);
                               button->setText(all.at(i));
                               QFont font = ChatStickers::emojiFont(button->font());
                               font.setPointSize(16);
                               button->setFont(font);
                               button->setFixedSize(36, 36);
                               const QString emoji = all.at(i);
                               connect(
                                   button, &QToolButton::clicked, this, [this, emoji] { Q_EMIT emojiChosen(emoji); });
                               // Fills row by row: index 23 with 10 columns lands in row 2, column
                               // 3.
                               layout->addWidget(button, i / columns, i % columns);
                           }
                       }),
        ChatStickers::emojis().value(0));
    for (const ChatStickers::Set& set : ChatStickers::sets()) {
        QWidget* page = grid(m_tabs, 6, [&](QGridLayout* layout, int columns) {
            for (int i = 0; i < set.names.size(); ++i) {
                const QString name = set.names.at(i);
                auto* button = new QToolButton;
                button->setObjectName(QStringLiteral("sticker"));
                button->setProperty("stickerName", name);
                button->setAutoRaise(true);
                // Loaded at 128 pixels but shown at 56, which leaves detail for scaled displays. A
                // name that does not resolve gets the placeholder, so the button is never without
                // a picture.
                button->setIcon(QIcon(ChatStickers::picture(name, prefix, suffix, 128)));
                button->setIconSize(QSize(56, 56));
                button->setFixedSize(64, 64);
                // The id and name are copied for the handler, which runs long after this loop has
                // ended.
                const int id = set.id;
                connect(button, &QToolButton::clicked, this, [this, id, name] { Q_EMIT stickerChosen(id, name); });
                layout->addWidget(button, i / columns, i % columns);
            }
        });
        page->setObjectName(QStringLiteral("stickerSet") + QString::number(set.id));
        // A set without names would give an empty name here, which resolves to nothing and yields
        // the placeholder.
        const QIcon icon(ChatStickers::picture(set.names.value(0), prefix, suffix, 48));
        m_tabs->addTab(page, icon, QString());
    }
    setFixedHeight(220);
}

} // namespace kolvane::chat
