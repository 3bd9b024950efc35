/*
 * Fills and outlines a rounded rectangle at the target offset, with the same bounds and radius as
 * the clipper's piece, so that hole, outline and piece line up.
 */
#include "widgets/captcha/CaptchaBorderPainter.h"

#include "widgets/captcha/CaptchaClipper.h"

#include <QPainter>
#include <QPainterPath>

void CaptchaBorderPainter::paint(QPainter& canvas, const QSizeF& size) const
{
    QPainterPath path;
    // With a height of 140 it spans y 60 to 100.
    path.addRoundedRect(QRectF(QPointF(m_target, CaptchaClipper::PieceTop),
                               QPointF(m_target + CaptchaClipper::PieceWidth, size.height() - CaptchaClipper::BottomMargin)),
                        CaptchaClipper::Radius, CaptchaClipper::Radius);
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing);
    QColor fill(Qt::white);
    fill.setAlphaF(float(m_opacity));
    canvas.fillPath(path, fill);
    canvas.setPen(QPen(Qt::white, 1));
    canvas.drawPath(path);
    canvas.restore();
}
