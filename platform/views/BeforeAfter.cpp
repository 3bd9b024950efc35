/*
 * Paints two pictures over each other, the first clipped at a movable line. The line's place is
 * kept as a fraction of the width, so it survives a resize; mouse input goes through dragTo to
 * setFraction, which repaints and signals.
 */
#include "platform/views/BeforeAfter.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace kolvane::views {

BeforeAfter::BeforeAfter(QWidget* parent)
    : QWidget(parent)
{
    setCursor(Qt::SizeHorCursor);
}

void BeforeAfter::setImages(const QPixmap& beforeImage, const QPixmap& afterImage)
{
    m_before = beforeImage;
    m_after = afterImage;
    update();
}

void BeforeAfter::setFraction(qreal fraction)
{
    // std::clamp would let NaN through, and since NaN differs from itself, later calls would
    // signal a change without end.
    const qreal clamped = std::isnan(fraction) ? 0.0 : std::clamp(fraction, 0.0, 1.0);
    if (clamped != m_fraction) {
        m_fraction = clamped;
        update();
        emit fractionChanged(m_fraction);
    }
}

QSize BeforeAfter::sizeHint() const { return QSize(400, 300); }

QRectF BeforeAfter::pictureBox(const QPixmap& pixmap) const
{
    if (pixmap.isNull()) {
        return QRectF();
    }
    // An 800x400 picture in a 400x300 view becomes 400x200, placed at (0, 50).
    const QSizeF fitted = QSizeF(pixmap.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    return QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
}

void BeforeAfter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (!m_after.isNull()) {
        p.drawPixmap(pictureBox(m_after), m_after, QRectF(m_after.rect()));
    }
    const qreal line = width() * m_fraction;
    if (!m_before.isNull()) {
        p.save();
        p.setClipRect(QRectF(0, 0, line, height()));
        p.drawPixmap(pictureBox(m_before), m_before, QRectF(m_before.rect()));
        p.restore();
    }
    p.fillRect(QRectF(line - 0.25, 0, 0.5, height()), palette().color(QPalette::Light));
}

void BeforeAfter::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        dragTo(event->position().x());
    }
}

void BeforeAfter::mouseMoveEvent(QMouseEvent* event)
{
    // A move event has no button() of its own, so the held buttons are tested.
    if (event->buttons() & Qt::LeftButton) {
        dragTo(event->position().x());
    }
}

void BeforeAfter::dragTo(qreal x)
{
    // Avoids dividing by zero; positions outside the view are clamped by setFraction.
    if (width() > 0) {
        setFraction(x / width());
    }
}

} // namespace kolvane::views
