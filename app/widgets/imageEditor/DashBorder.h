#pragma once

#include "app_export.h"

#include <QRectF>

class QPainter;

// The dashed white outline of a caption being dragged. Each side is walked
// on its own from its start corner (top and bottom left to right, right and
// left top to bottom): dashes of 4, gaps of 4, the first dash starting 4
// from the corner and no partial dash at the end. Qt's dash patterns run on
// round the corners instead, so the outline is drawn line by line.
class APP_EXPORT DashBorder {
public:
    static constexpr qreal dash = 4;
    static constexpr qreal width = 2;

    static void paint(QPainter& painter, const QRectF& box);
};
