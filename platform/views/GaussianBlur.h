#pragma once

#include "app_export.h"

#include <QImage>

// A true Gaussian blur (separable, given sigma) whose edges are clamped: a
// pixel past the border counts as the border pixel, so the frame's edges do
// not fade towards transparent or black as Qt's blur effect does.
class APP_EXPORT GaussianBlur {
public:
    static QImage blurred(const QImage& source, qreal sigma);
};
