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
    // The fixed room of the rule fits a small menu only; a taller or wider one
    // (the style's 44-px items) is moved in further so it ends inside too.
    QPoint at = placement(inWindow, window->size());
    const QSize size = sizeHint();
    at.setX(qMax(0, qMin(at.x(), window->width() - size.width())));
    at.setY(qMax(0, qMin(at.y(), window->height() - size.height())));
    popup(window->mapToGlobal(at));
}

} // namespace kolvane::chat
