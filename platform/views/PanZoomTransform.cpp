/*
 * Keeps a scale and an offset that map content to viewport as scale first, then shift. Every
 * change of viewport, scale or offset ends in clamp(), except reset(), whose values already fit.
 */
#include "platform/views/PanZoomTransform.h"

#include <QtMath>

#include <algorithm>

namespace {
// With a viewport of 100, an extent of 250 allows offsets from -150 to 0, and an extent of 80
// allows 0 to 20.
qreal clampAxis(qreal offset, qreal viewport, qreal extent)
{
    const qreal low = std::min(0.0, viewport - extent);
    const qreal high = std::max(0.0, viewport - extent);
    return std::clamp(offset, low, high);
}
} // namespace

void PanZoomTransform::setViewport(QSizeF viewport)
{
    m_viewport = viewport;
    clamp();
}

QTransform PanZoomTransform::transform() const
{
    return QTransform::fromTranslate(m_offset.x(), m_offset.y()).scale(m_scale, m_scale);
}

void PanZoomTransform::zoomAbout(QPointF viewportPoint, qreal factor)
{
    // Limited before the offset is computed, so at a limit the ratio is 1 and the content does not
    // drift.
    const qreal next = std::clamp(m_scale * factor, minScale, maxScale);
    // The content point under the pointer stays under it.
    m_offset = viewportPoint - (viewportPoint - m_offset) * (next / m_scale);
    // Assigned only now, since the offset above needs the old scale.
    m_scale = next;
    clamp();
}

void PanZoomTransform::wheel(QPointF viewportPoint, int angleDelta)
{
    if (angleDelta != 0)
        zoomAbout(viewportPoint, qPow(1.1, angleDelta / 120.0));
}

void PanZoomTransform::panBy(QPointF delta)
{
    m_offset += delta;
    clamp();
}

void PanZoomTransform::reset()
{
    m_scale = 1;
    m_offset = QPointF();
}

void PanZoomTransform::clamp()
{
    m_offset.setX(clampAxis(m_offset.x(), m_viewport.width(), m_viewport.width() * m_scale));
    m_offset.setY(clampAxis(m_offset.y(), m_viewport.height(), m_viewport.height() * m_scale));
}
