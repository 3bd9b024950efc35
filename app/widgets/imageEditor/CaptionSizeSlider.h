#pragma once

#include "app_export.h"

#include <QSlider>

// The caption page's size slider (14 to 36), in the look delegate's slider
// theme: a thin track, red up to the thumb and half-white after it, a white
// round thumb with no halo round it.
class APP_EXPORT CaptionSizeSlider : public QSlider {
    Q_OBJECT
public:
    static constexpr int thumbRadius = 8;

    explicit CaptionSizeSlider(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int valueAt(qreal x) const;
    qreal thumbX() const;
};
