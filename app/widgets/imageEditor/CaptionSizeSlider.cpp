/*
 * Draws a slider and handles its mouse input itself, leaving range, value and signals to QSlider.
 * Two inverse mappings tie it together: one turns the value into the thumb's centre for painting,
 * the other turns a pointer position into a value. Both inset the track by the thumb's radius, so
 * they must change together.
 */
#include "widgets/imageEditor/CaptionSizeSlider.h"

#include "widgets/imageEditor/CustomImageEditor.h"
#include "widgets/imageEditor/ImageEditorDelegate.h"

#include <QMouseEvent>
#include <QPainter>

CaptionSizeSlider::CaptionSizeSlider(QWidget* parent)
    : QSlider(Qt::Horizontal, parent)
{
    setObjectName(QStringLiteral("captionSizeSlider"));
    setRange(14, 36);
    setFocusPolicy(Qt::NoFocus);
    setMinimumHeight(2 * thumbRadius + 4);
}

// At a width of 216 the span is 200, so value 25 lies halfway along the range and gives 8 + 100 =
// 108.
qreal CaptionSizeSlider::thumbX() const
{
    const qreal span = width() - 2.0 * thumbRadius;
    const qreal part = maximum() == minimum() ? 0 : qreal(value() - minimum()) / (maximum() - minimum());
    return thumbRadius + span * part;
}

// Positions beyond the track clamp to the ends, and the span is at least 1 so that a very narrow
// widget does not divide by zero.
int CaptionSizeSlider::valueAt(qreal x) const
{
    const qreal span = qMax(1.0, width() - 2.0 * thumbRadius);
    const qreal part = qBound(0.0, (x - thumbRadius) / span, 1.0);
    return minimum() + qRound(part * (maximum() - minimum()));
}

void CaptionSizeSlider::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const ImageEditorDelegate::SliderTheme theme = CustomImageEditor::uiDelegate().sliderThemeData();
    const qreal middle = height() / 2.0;
    const qreal track = theme.trackHeight;
    const qreal thumb = thumbX();
    painter.fillRect(
        QRectF(thumbRadius, middle - track / 2, thumb - thumbRadius, track), QColor::fromRgba(theme.activeTrack));
    painter.fillRect(
        QRectF(thumb, middle - track / 2, width() - thumbRadius - thumb, track), QColor::fromRgba(theme.inactiveTrack));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(theme.thumb));
    painter.drawEllipse(QPointF(thumb, middle), thumbRadius, thumbRadius);
}

void CaptionSizeSlider::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    // Held until the release, so sliderPressed and sliderReleased enclose the value changes of a
    // drag.
    setSliderDown(true);
    setValue(valueAt(event->position().x()));
}

void CaptionSizeSlider::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    if (event->buttons() & Qt::LeftButton)
        setValue(valueAt(event->position().x()));
}

void CaptionSizeSlider::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    setSliderDown(false);
}
