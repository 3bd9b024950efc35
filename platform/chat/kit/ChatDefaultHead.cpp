/*
 * Draws the default head pictures as white figures on a grey square, with sizes taken as fractions
 * of the side so that they scale together.
 */
#include "platform/chat/kit/ChatDefaultHead.h"

#include "platform/chat/ChatTypes.h"

#include <QPainter>
#include <QPainterPath>

namespace kolvane::chat {

namespace {
// For one person at size 100 the unit is 22 and the centre y 52: the head spans about 17 to 48,
// the body 52 to 87.
void person(QPainter& p, QPointF centre, qreal unit)
{
    p.drawEllipse(QPointF(centre.x(), centre.y() - unit * 0.9), unit * 0.7, unit * 0.7);
    QPainterPath body;
    body.addRoundedRect(QRectF(centre.x() - unit * 1.2, centre.y(), unit * 2.4, unit * 1.6), unit * 0.8, unit * 0.8);
    p.drawPath(body);
}
} // namespace

QPixmap ChatDefaultHead::picture(int conversationType, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(QColor(0xC8, 0xCD, 0xD4));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    const qreal s = size;
    if (conversationType == ConversationType::C2C) {
        person(p, QPointF(s / 2, s * 0.52), s * 0.22);
    } else {
        // The two at the back are slightly transparent and drawn first, so the front one covers
        // them.
        p.setBrush(QColor(255, 255, 255, 200));
        person(p, QPointF(s * 0.3, s * 0.58), s * 0.15);
        person(p, QPointF(s * 0.7, s * 0.58), s * 0.15);
        p.setBrush(Qt::white);
        person(p, QPointF(s / 2, s * 0.5), s * 0.19);
    }
    return pixmap;
}

} // namespace kolvane::chat
