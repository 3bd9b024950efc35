#pragma once

#include <QListView>
#include <QScrollBar>
#include <QStyle>

#include <algorithm>

// The width a wrapping icon-mode list really lays its rows out in. With the
// vertical bar shown as needed, the layout keeps the bar's room whether the
// bar shows or not; cells sized from the viewport's width alone make a row
// one cell too wide, so its last cell wraps into the next row.
inline int iconGridWidth(const QListView* view)
{
    const QScrollBar* bar = view->verticalScrollBar();
    const int extent = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, bar);
    return std::max(1, view->maximumViewportSize().width() - extent);
}
