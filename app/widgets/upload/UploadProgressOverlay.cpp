/*
 * Draws a dimmed layer with a centred card, a progress ring and a percent label over the parent
 * widget. Setting the progress clamps it, refreshes the label and schedules a repaint, whether or
 * not the overlay shows. Showing it first takes the parent's current size, and while it is shown
 * an event filter on the parent repeats that on each resize. The label is a child widget, while
 * dim, card and ring are painted by hand, so both sides derive their positions from the same
 * constants.
 */
#include "widgets/upload/UploadProgressOverlay.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
constexpr int OverlayGap = 8;
constexpr int RingWidth = 4;
} // namespace

UploadProgressOverlay::UploadProgressOverlay(QWidget* parent, double progress, bool isVisible)
    : QWidget(parent)
    , m_label(new QLabel(this))
{
    setObjectName(QStringLiteral("uploadProgressOverlay"));
    m_label->setObjectName(QStringLiteral("uploadProgressText"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    // The card is painted in the Base role, so its text takes the Text role that goes with it.
    m_label->setForegroundRole(QPalette::Text);
    if (parent)
        parent->installEventFilter(this);
    setProgress(progress);
    setOverlayVisible(isVisible);
}

void UploadProgressOverlay::setProgress(double progress)
{
    // NaN compares false with both bounds, so the clamp below would let it through to the rounding
    // in the label and the arc.
    if (std::isnan(progress))
        progress = 0;
    m_progress = std::clamp(progress, 0.0, 1.0);
    m_label->setText(text());
    update();
}

void UploadProgressOverlay::setOverlayVisible(bool visible)
{
    m_visible = visible;
    if (!visible) {
        hide();
        return;
    }
    // Resizes are ignored while hidden, so the geometry may be stale here and is taken again
    // before showing.
    cover();
    show();
    raise();
}

QString UploadProgressOverlay::textFor(double progress)
{
    // Rounds to the nearest percent: 0.454 gives 45, and 0.996 already gives 100.
    return QStringLiteral("上传进度: %1%").arg(std::lround(progress * 100));
}

QString UploadProgressOverlay::text() const { return textFor(m_progress); }

QRect UploadProgressOverlay::cardRect() const
{
    return QRect((width() - CardSide) / 2, (height() - CardSide) / 2, CardSide, CardSide);
}

void UploadProgressOverlay::cover()
{
    if (parentWidget())
        setGeometry(parentWidget()->rect());
    const QRect card = cardRect();
    const int labelHeight = m_label->sizeHint().height();
    const int contentHeight = RingSide + OverlayGap + labelHeight;
    // With a label 16 high the content is 64 + 8 + 16 = 88, so it starts 31 below the card's top
    // and the label 103 below. paintEvent() repeats this sum for the ring; change both together.
    const int top = card.top() + (CardSide - contentHeight) / 2;
    m_label->setGeometry(card.left(), top + RingSide + OverlayGap, CardSide, labelHeight);
}

bool UploadProgressOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && m_visible)
        cover();
    return QWidget::eventFilter(watched, event);
}

void UploadProgressOverlay::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor dim = palette().color(QPalette::Shadow);
    dim.setAlphaF(0.5);
    painter.fillRect(rect(), dim);

    const QRect card = cardRect();
    QPainterPath cardPath;
    cardPath.addRoundedRect(card, CardRadius, CardRadius);
    painter.fillPath(cardPath, palette().color(QPalette::Active, QPalette::Base));

    const int labelHeight = m_label->sizeHint().height();
    const int contentHeight = RingSide + OverlayGap + labelHeight;
    // The pen is centred on the outline, so the ellipse is inset by half its width: 60 across,
    // with the stroke filling the 64 square.
    const QRectF ring(card.left() + (CardSide - RingSide) / 2.0 + RingWidth / 2.0,
        card.top() + (CardSide - contentHeight) / 2.0 + RingWidth / 2.0, RingSide - RingWidth, RingSide - RingWidth);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(palette().color(QPalette::Mid), RingWidth));
    painter.drawEllipse(ring);
    // Flat caps end the arc exactly at its span; the default square ones would reach past it.
    painter.setPen(QPen(palette().color(QPalette::Highlight), RingWidth, Qt::SolidLine, Qt::FlatCap));
    // Clockwise from the top; Qt counts sixteenths of a degree, counter-clockwise.
    painter.drawArc(ring, 90 * 16, -static_cast<int>(std::lround(m_progress * 360 * 16)));
}

// The dimmed area swallows the pointer, so the page below cannot be used meanwhile.
void UploadProgressOverlay::mousePressEvent(QMouseEvent* event) { event->accept(); }
void UploadProgressOverlay::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }
void UploadProgressOverlay::wheelEvent(QWheelEvent* event) { event->accept(); }
