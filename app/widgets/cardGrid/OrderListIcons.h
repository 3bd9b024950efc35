#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The small line icons of the card lists and their pages, drawn in the given colour.
namespace OrderListIcons {
enum class Kind { Search, Filter, Ascending, Descending };
QPixmap pixmap(Kind kind, const QColor& colour, int size = 20, qreal ratio = 1.0);
} // namespace OrderListIcons
