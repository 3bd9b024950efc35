#pragma once

#include "app_export.h"

#include <QWidget>

namespace kolvane::views {

// One wheel of values 0 … count-1, turned by the mouse wheel, by dragging and
// by the arrow keys; the value in the middle band is the chosen one.
class APP_EXPORT WheelColumn : public QWidget {
    Q_OBJECT
public:
    WheelColumn(int count, QWidget* parent = nullptr);

    int value() const { return m_value; }
    void setValue(int value);
    static constexpr int RowHeight = 36;

Q_SIGNALS:
    void valueChanged(int value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    int m_count;
    int m_value = 0;
    int m_dragStartY = 0;
    int m_dragStartValue = 0;
    bool m_dragged = false;
    int m_wheelRest = 0;
};

} // namespace kolvane::views
