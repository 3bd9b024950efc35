/*
 * Draws a cyclic column of two-digit numbers and turns it by wheel, drag, click or key. The input
 * handlers work out a target and hand it to setValue, which wraps it into range, repaints and
 * emits valueChanged only on a real change. paintEvent and mouseReleaseEvent rely on the same row
 * geometry around the widget's middle, so the two have to be changed together.
 */
#include "platform/views/WheelColumn.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <cmath>
#include <cstdlib>

namespace kolvane::views {

WheelColumn::WheelColumn(int count, QWidget* parent)
    : QWidget(parent)
    , m_count(std::max(1, count))
{
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(72, RowHeight * 5);
}

// A remainder keeps the sign of a negative value in C++, hence the added count. With 24 values, -1
// becomes 23 and 25 becomes 1.
void WheelColumn::setValue(int value)
{
    // The wheel turns round: past the last value comes the first.
    const int next = ((value % m_count) + m_count) % m_count;
    if (next == m_value)
        return;
    m_value = next;
    update();
    Q_EMIT valueChanged(m_value);
}

void WheelColumn::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette pal = palette();
    const int middle = height() / 2;
    const QRect band(2, middle - RowHeight / 2, width() - 4, RowHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(pal.color(QPalette::AlternateBase));
    p.drawRoundedRect(band, 6, 6);
    // At height 200 this is 5 / 2 + 1 = 3. The row at offset 3 starts at 190, so it is still
    // partly in view.
    const int rows = height() / RowHeight / 2 + 1;
    for (int offset = -rows; offset <= rows; ++offset) {
        const int v = ((m_value + offset) % m_count + m_count) % m_count;
        const QRect r(0, middle - RowHeight / 2 + offset * RowHeight, width(), RowHeight);
        QFont f = font();
        f.setBold(offset == 0);
        p.setFont(f);
        p.setPen(offset == 0 ? pal.color(QPalette::Text) : pal.color(QPalette::PlaceholderText));
        p.drawText(r, Qt::AlignCenter, QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')));
    }
    if (hasFocus()) {
        p.setPen(pal.color(QPalette::Highlight));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(band, 6, 6);
    }
}

void WheelColumn::wheelEvent(QWheelEvent* event)
{
    // Fine wheels send less than a full notch at a time, so the remainder is carried over: three
    // events of 50 make 150, which is one step with 30 left.
    m_wheelRest += event->angleDelta().y();
    const int steps = m_wheelRest / 120;
    m_wheelRest -= steps * 120;
    if (steps != 0)
        setValue(m_value - steps);
    event->accept();
}

void WheelColumn::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    m_dragStartY = int(event->position().y());
    m_dragStartValue = m_value;
    m_dragged = false;
}

void WheelColumn::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Counted from the press and not from the last move, so rounding does not add up. Dragging
    // down by 80 pixels is 80 / 36 = 2 rows and lowers the value by 2.
    const int moved = int(event->position().y()) - m_dragStartY;
    if (std::abs(moved) > 4)
        m_dragged = true;
    setValue(m_dragStartValue - moved / RowHeight);
}

void WheelColumn::mouseReleaseEvent(QMouseEvent* event)
{
    // A click (no drag) on a row above or below the band turns to that row.
    if (!m_dragged) {
        // At height 180 the band spans 72 to 108. A click at 120 gives 1.33, so 1; a click at 60
        // gives -0.33, which floor turns into -1 where a plain cast would give 0.
        const int offset = int(std::floor((event->position().y() - (height() / 2 - RowHeight / 2.0)) / RowHeight));
        if (offset != 0)
            setValue(m_value + offset);
    }
}

void WheelColumn::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Up:
        setValue(m_value - 1);
        break;
    case Qt::Key_Down:
        setValue(m_value + 1);
        break;
    case Qt::Key_PageUp:
        setValue(m_value - 5);
        break;
    case Qt::Key_PageDown:
        setValue(m_value + 5);
        break;
    default:
        QWidget::keyPressEvent(event);
    }
}

} // namespace kolvane::views
