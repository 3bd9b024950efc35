/*
 * Hands its whole painting to a stored function, which receives an antialiased painter and the
 * full button rectangle.
 */
#include "widgets/imageEditor/EditorPaintedButton.h"

#include <QPainter>

EditorPaintedButton::EditorPaintedButton(QSize size, PaintRoutine paint, QWidget* parent)
    : QAbstractButton(parent)
    , m_size(size)
    , m_paint(std::move(paint))
{
    setFixedSize(size);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
}

// An empty routine is allowed: the button then paints nothing but still takes clicks.
void EditorPaintedButton::setPaintRoutine(PaintRoutine paint)
{
    m_paint = std::move(paint);
    update();
}

void EditorPaintedButton::paintEvent(QPaintEvent*)
{
    if (!m_paint)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    m_paint(painter, rect());
}
