#pragma once

#include "app_export.h"

#include <QPoint>
#include <QSize>

class QMenu;
class QWidget;

// Where a menu opened from a button stands: under the button with its left
// edge on the button's; where that would pass the window's right edge, its
// right edge on the button's; above the button where there is no room below;
// and in any case inside the button's window. A menu opened at the pointer
// instead ran past the window's edge for a button near it.
class APP_EXPORT AnchoredMenu {
public:
    // The global top left corner for a menu of `menuSize` opened from `anchor`.
    static QPoint positionFor(const QWidget* anchor, const QSize& menuSize);
    // Opens `menu` (not blocking) there.
    static void popup(QMenu* menu, const QWidget* anchor);
};
