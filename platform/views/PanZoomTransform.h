#pragma once

#include "app_export.h"

#include <QPointF>
#include <QSizeF>
#include <QTransform>

// Pan and zoom of a content box that fills a viewport of the same size: the
// wheel zooms about the pointer, a drag pans, the scale stays within
// [minScale, maxScale] and the content is never moved past the viewport's
// edges (larger than the viewport, it covers it; smaller, it stays inside).
class APP_EXPORT PanZoomTransform {
public:
    static constexpr qreal minScale = 0.8;
    static constexpr qreal maxScale = 2.5;

    // A changed viewport keeps scale and offset as far as they still fit.
    void setViewport(QSizeF viewport);
    QSizeF viewport() const { return m_viewport; }
    qreal scale() const { return m_scale; }
    QPointF offset() const { return m_offset; }
    // Content coordinates to viewport coordinates.
    QTransform transform() const;

    void zoomAbout(QPointF viewportPoint, qreal factor);
    // One wheel notch (120 eighths of a degree) zooms by 10 %.
    void wheel(QPointF viewportPoint, int angleDelta);
    void panBy(QPointF delta);
    void reset();

private:
    void clamp();

    QSizeF m_viewport;
    qreal m_scale = 1;
    QPointF m_offset;
};
