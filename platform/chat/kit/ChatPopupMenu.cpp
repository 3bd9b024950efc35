#include "platform/chat/kit/ChatPopupMenu.h"

namespace kolvane::chat {

ChatPopupMenu::ChatPopupMenu(QWidget* parent)
    : QMenu(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
}

QPoint ChatPopupMenu::placement(const QPoint& click, const QSize& window)
{
    return QPoint(qMin(click.x(), window.width() - 80), qMin(click.y(), window.height() - 130));
}

void ChatPopupMenu::openAt(QWidget* anchor, const QPoint& globalClick)
{
    QWidget* window = anchor->window();
    const QPoint inWindow = window->mapFromGlobal(globalClick);
    popup(window->mapToGlobal(placement(inWindow, window->size())));
}

} // namespace kolvane::chat
