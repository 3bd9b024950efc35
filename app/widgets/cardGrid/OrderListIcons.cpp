/*
 * Draws each icon with antialiased strokes on a transparent square, giving the coordinates as
 * fractions of the size so that one set of shapes serves different sizes.
 */
#include "widgets/cardGrid/OrderListIcons.h"

#include <QPainter>
#include <QPainterPath>

QPixmap OrderListIcons::pixmap(Kind kind, const QColor& colour, int size, qreal ratio)
{
    // At size 20 and ratio 1.5 this holds 30 by 30 device pixels; as the ratio is set before the
    // painter opens, drawing still runs from 0 to 20.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(colour, size / 10.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    const qreal s = size;
    switch (kind) {
    case Kind::Search:
        p.drawEllipse(QRectF(s * 0.15, s * 0.15, s * 0.5, s * 0.5));
        p.drawLine(QPointF(s * 0.58, s * 0.58), QPointF(s * 0.85, s * 0.85));
        break;
    case Kind::Filter: {
        QPainterPath funnel;
        funnel.moveTo(s * 0.12, s * 0.18);
        funnel.lineTo(s * 0.88, s * 0.18);
        funnel.lineTo(s * 0.58, s * 0.55);
        funnel.lineTo(s * 0.58, s * 0.85);
        funnel.lineTo(s * 0.42, s * 0.75);
        funnel.lineTo(s * 0.42, s * 0.55);
        funnel.closeSubpath();
        p.drawPath(funnel);
        break;
    }
    case Kind::Ascending:
    case Kind::Descending: {
        // Three bars, long to short (descending) or short to long, and an arrow.
        const bool down = kind == Kind::Descending;
        // At size 20 the descending bars are 11, 8 and 5 long and the ascending ones 5, 8 and 11,
        // at heights 5, 10 and 15.
        for (int i = 0; i < 3; ++i) {
            const qreal length = s * (down ? 0.55 - i * 0.15 : 0.25 + i * 0.15);
            const qreal y = s * (0.25 + i * 0.25);
            p.drawLine(QPointF(s * 0.1, y), QPointF(s * 0.1 + length, y));
        }
        p.drawLine(QPointF(s * 0.78, s * 0.15), QPointF(s * 0.78, s * 0.85));
        // Both strokes of the arrowhead start at the tip and run back along the shaft.
        const qreal tip = down ? s * 0.85 : s * 0.15;
        const qreal back = down ? s * 0.68 : s * 0.32;
        p.drawLine(QPointF(s * 0.78, tip), QPointF(s * 0.65, back));
        p.drawLine(QPointF(s * 0.78, tip), QPointF(s * 0.91, back));
        break;
    }
    }
    return pixmap;
}
