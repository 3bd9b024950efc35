#pragma once

#include "app_export.h"

#include <QAbstractButton>
#include <QColor>

#include <functional>

// A round colour swatch with a white rim: 25 across with a 1-wide rim when
// the observed selection is its colour, else 21 across with a 2-wide rim.
// The widget keeps a fixed 25 × 25 box so that a row does not jump.
class APP_EXPORT CircleColorWidget : public QAbstractButton {
    Q_OBJECT
public:
    using TapAction = std::function<void(QColor)>;

    CircleColorWidget(QColor color, QRgb selected, TapAction onTap, QWidget* parent = nullptr);

    QColor color() const { return m_color; }
    bool isMarked() const { return m_selected == m_color.rgba(); }
    // Follows the observed selection.
    void setSelection(QRgb selected);
    QSize sizeHint() const override { return { 25, 25 }; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    QRgb m_selected;
    TapAction m_onTap;
};
