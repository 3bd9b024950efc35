#pragma once

#include "app_export.h"

#include <QPainterPath>
#include <QSizeF>

// Cuts the puzzle piece out of the picture: the rounded 80 × 40 rectangle
// under the hole. The cut is taken once, at slider value 0, and kept while the
// slider moves, so the piece always shows what lies under the hole.
class APP_EXPORT CaptchaClipper {
public:
    static constexpr double PieceWidth = 80;
    static constexpr double PieceTop = 60;
    static constexpr double BottomMargin = 40;
    static constexpr double Radius = 10;

    CaptchaClipper(double sliderValue, double target) : m_sliderValue(sliderValue), m_target(target) {}

    QPainterPath getClip(const QSizeF& size) const;
    bool shouldReclip() const { return false; }

private:
    double m_sliderValue;
    double m_target;
};
