#pragma once

#include "app_export.h"

#include <QSizeF>

class QPainter;

// The white hole (opacity 1) or the piece's outline (opacity 0).
class APP_EXPORT CaptchaBorderPainter {
public:
    CaptchaBorderPainter(double target, double opacity) : m_target(target), m_opacity(opacity) {}

    void paint(QPainter& canvas, const QSizeF& size) const;

private:
    double m_target;
    double m_opacity;
};
