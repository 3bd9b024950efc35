/*
 * Draws a simple picture glyph that pulses: a looping animation stores the current opacity and
 * asks for a repaint, and the paint handler draws the glyph with that value.
 */
#include "chat/elements/BlinkingImageIcon.h"

#include <QPainter>
#include <QVariantAnimation>

BlinkingImageIcon::BlinkingImageIcon(QWidget* parent)
    : QWidget(parent)
    , m_animation(new QVariantAnimation(this))
{
    m_animation->setStartValue(0.0);
    // The middle key makes each loop a way there and back: the value is 0.5 at 500 ms, 1 at 1000
    // ms and 0.5 again at 1500 ms. Equal end values let the loop restart without a jump.
    m_animation->setKeyValueAt(0.5, 1.0);
    m_animation->setEndValue(0.0);
    m_animation->setDuration(2000);
    m_animation->setLoopCount(-1);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_opacity = value.toReal();
        update();
    });
    m_animation->start();
}

void BlinkingImageIcon::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Filled before the opacity is set, so the background stays solid and only the glyph fades.
    p.fillRect(rect(), palette().color(QPalette::Light));
    p.setOpacity(m_opacity);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = qMin(width(), height()) * 0.5;
    const QRectF frame(QPointF((width() - side) / 2, (height() - side) / 2), QSizeF(side, side));
    p.setPen(QPen(palette().color(QPalette::Mid), qMax<qreal>(1, side / 12)));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(frame, side / 8, side / 8);
    p.setBrush(palette().color(QPalette::Mid));
    p.drawEllipse(QPointF(frame.left() + side * 0.3, frame.top() + side * 0.3), side * 0.1, side * 0.1);
    QPolygonF hill;
    hill << QPointF(frame.left() + side * 0.1, frame.bottom() - side * 0.1)
         << QPointF(frame.left() + side * 0.45, frame.top() + side * 0.45)
         << QPointF(frame.right() - side * 0.1, frame.bottom() - side * 0.1);
    p.drawPolygon(hill);
}
