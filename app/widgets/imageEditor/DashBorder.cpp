/*
 * Paints the outline as four separate walks, each toggling between gap and dash at every step of
 * 4.
 */
#include "widgets/imageEditor/DashBorder.h"

#include <QLineF>
#include <QPainter>

namespace {
void walk(QPainter& painter, QPointF start, QPointF end)
{
    const QLineF side(start, end);
    const qreal length = side.length();
    if (length <= 0)
        return;
    // Divides by the length, hence the early return for a side of zero length.
    const QPointF step = (end - start) / length * DashBorder::dash;
    // Each step ends a dash or starts the next one, beginning by ending one,
    // so the first dash runs from 4 to 8.
    QPointF current = start;
    qreal travelled = 0;
    bool drawing = false;
    QPointF dashStart;
    while (true) {
        travelled += DashBorder::dash;
        // The tolerance keeps a last dash that ends exactly on the corner: a side of 16 gets 4 to
        // 8 and 12 to 16 despite rounding.
        if (travelled > length + 1e-9)
            break;
        current += step;
        if (drawing)
            painter.drawLine(dashStart, current);
        else
            dashStart = current;
        drawing = !drawing;
    }
}
} // namespace

void DashBorder::paint(QPainter& painter, const QRectF& box)
{
    painter.save();
    // Flat caps keep dashes at 4; square ones would add 1 at each end.
    painter.setPen(QPen(Qt::white, width, Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    walk(painter, box.topLeft(), box.topRight());
    walk(painter, box.topRight(), box.bottomRight());
    walk(painter, box.bottomLeft(), box.bottomRight());
    walk(painter, box.topLeft(), box.bottomLeft());
    painter.restore();
}
