#include "widgets/menus/AnchoredMenu.h"

#include <QMenu>
#include <QRect>
#include <QWidget>

#include <algorithm>

QPoint AnchoredMenu::positionFor(const QWidget* anchor, const QSize& menuSize)
{
    const QWidget* top = anchor->window();
    const QRect window(top->mapToGlobal(QPoint(0, 0)), top->size());
    const QRect button(anchor->mapToGlobal(QPoint(0, 0)), anchor->size());
    int x = button.left();
    if (x + menuSize.width() > window.right() + 1)
        x = button.right() + 1 - menuSize.width();
    int y = button.bottom() + 1;
    if (y + menuSize.height() > window.bottom() + 1 && button.top() - menuSize.height() >= window.top())
        y = button.top() - menuSize.height();
    // A menu wider or taller than the room left still starts inside the window.
    x = std::max(window.left(), std::min(x, window.right() + 1 - menuSize.width()));
    y = std::max(window.top(), std::min(y, window.bottom() + 1 - menuSize.height()));
    return QPoint(x, y);
}

void AnchoredMenu::popup(QMenu* menu, const QWidget* anchor)
{
    // Its size with the style sheet's padding and font, as it will show.
    menu->ensurePolished();
    menu->popup(positionFor(anchor, menu->sizeHint()));
}
