/*
 * Paints a colour swatch and passes its colour to a callback when clicked. A click does not mark
 * the swatch: the mark follows from comparing the selection with its own colour, so the owner must
 * report each change through setSelection.
 */
#include "widgets/imageEditor/CircleColorWidget.h"

#include <QPainter>

CircleColorWidget::CircleColorWidget(QColor color, QRgb selected, TapAction onTap, QWidget* parent)
    : QAbstractButton(parent)
    , m_color(color)
    , m_selected(selected)
    , m_onTap(std::move(onTap))
{
    setFixedSize(25, 25);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setObjectName(QStringLiteral("swatch_") + QString::number(color.rgba(), 16).toUpper());
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (m_onTap)
            m_onTap(m_color);
    });
}

void CircleColorWidget::setSelection(QRgb selected)
{
    if (m_selected == selected)
        return;
    m_selected = selected;
    update();
}

void CircleColorWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool marked = isMarked();
    const qreal diameter = marked ? 25 : 21;
    const qreal rim = marked ? 1 : 2;
    QRectF outer(0, 0, diameter, diameter);
    // The unmarked circle of 21 sits 2 in from each side of the 25 box.
    outer.moveCenter(QRectF(rect()).center());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawEllipse(outer);
    painter.setBrush(m_color);
    // The coloured disc is 23 across when marked and 17 when not.
    painter.drawEllipse(outer.adjusted(rim, rim, -rim, -rim));
}
