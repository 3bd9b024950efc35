#pragma once

#include "app_export.h"

#include <QPoint>
#include <QRect>
#include <QSize>

class QMenu;
class QWidget;

namespace kolvane::views {

// Where a pop-up menu opens: wholly inside the window of the view it belongs
// to. The screen is often larger than the window, and Qt keeps a menu only
// on the screen, so a menu opened near the window's right or bottom edge
// would hang out of it, over whatever lies beside the window.
class APP_EXPORT MenuPlacement {
public:
    // At `globalPos` (the pointer), moved left or up only as far as needed.
    static QPoint atPoint(const QPoint& globalPos, const QSize& menuSize, const QRect& window);
    // Under `button`, its left edge on the button's left edge, or, when it
    // would cross the window's right edge, its right edge on the button's
    // right edge; above the button when there is no room below it.
    static QPoint atButton(const QRect& button, const QSize& menuSize, const QRect& window);

    // `menu` opened by these rules inside the window of `owner` / `button`.
    static void popUpAt(QMenu* menu, const QWidget* owner, const QPoint& globalPos);
    static void popUpAtButton(QMenu* menu, const QWidget* button);

    // The window of `view` in global coordinates.
    static QRect windowRect(const QWidget* view);
    // The size `menu` will open with, its style sheet applied.
    static QSize menuSize(QMenu* menu);
};

} // namespace kolvane::views
