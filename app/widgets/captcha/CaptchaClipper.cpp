/*
 * Builds the piece's rounded rectangle, moved right from the target by the slider's share of the
 * width.
 */
#include "widgets/captcha/CaptchaClipper.h"

QPainterPath CaptchaClipper::getClip(const QSizeF& size) const
{
    const double x = m_target + size.width() * m_sliderValue;
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(x, PieceTop), QPointF(x + PieceWidth, size.height() - BottomMargin)), Radius,
                        Radius);
    return path;
}
