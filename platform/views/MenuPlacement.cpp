#include "platform/views/MenuPlacement.h"

#include <QMenu>
#include <QWidget>

#include <algorithm>

namespace kolvane::views {

namespace {
// Shifts `topLeft` so that a box of `size` lies inside `window`; a box larger
// than the window keeps its top-left corner on the window's.
QPoint keptInside(QPoint topLeft, const QSize& size, const QRect& window)
{
    topLeft.setX(std::max(window.left(), std::min(topLeft.x(), window.right() + 1 - size.width())));
    topLeft.setY(std::max(window.top(), std::min(topLeft.y(), window.bottom() + 1 - size.height())));
    return topLeft;
}
} // namespace

QPoint MenuPlacement::atPoint(const QPoint& globalPos, const QSize& menuSize, const QRect& window)
{
    return keptInside(globalPos, menuSize, window);
}

QPoint MenuPlacement::atButton(const QRect& button, const QSize& menuSize, const QRect& window)
{
    QPoint at(button.left(), button.bottom() + 1);
    if (at.x() + menuSize.width() > window.right() + 1)
        at.setX(button.right() + 1 - menuSize.width());
    if (at.y() + menuSize.height() > window.bottom() + 1 && button.top() - menuSize.height() >= window.top())
        at.setY(button.top() - menuSize.height());
    return keptInside(at, menuSize, window);
}

QRect MenuPlacement::windowRect(const QWidget* view)
{
    const QWidget* top = view->window();
    return QRect(top->mapToGlobal(QPoint(0, 0)), top->size());
}

QSize MenuPlacement::menuSize(QMenu* menu)
{
    // The size hint follows the style sheet only once the menu is polished.
    menu->ensurePolished();
    return menu->sizeHint();
}

void MenuPlacement::popUpAt(QMenu* menu, const QWidget* owner, const QPoint& globalPos)
{
    menu->popup(atPoint(globalPos, menuSize(menu), windowRect(owner)));
}

void MenuPlacement::popUpAtButton(QMenu* menu, const QWidget* button)
{
    const QRect rect(button->mapToGlobal(QPoint(0, 0)), button->size());
    menu->popup(atButton(rect, menuSize(menu), windowRect(button)));
}

} // namespace kolvane::views
