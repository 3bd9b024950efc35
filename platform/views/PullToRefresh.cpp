/*
 * Turns wheel movement at the top of a scroll area into a pull distance and shows it as a ring. An
 * event filter on the viewport sees the wheel before the area scrolls; setPulled() is the one
 * place that changes the distance, so ring and number stay in step. Reaching the threshold,
 * scrolling back or leaving the viewport ends the pull.
 */
#include "platform/views/PullToRefresh.h"

#include <QAbstractScrollArea>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

namespace kolvane::views {

namespace {
class PullRing : public QWidget {
public:
    static constexpr int Side = 28;
    using QWidget::QWidget;
    qreal fraction = 0;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        constexpr qreal Stroke = 2.5;
        const QRectF ring = QRectF(0, 0, Side, Side).adjusted(Stroke, Stroke, -Stroke, -Stroke);
        p.setPen(Qt::NoPen);
        p.setBrush(palette().color(QPalette::Base));
        p.drawEllipse(QRectF(0, 0, Side, Side));
        p.setPen(QPen(palette().color(QPalette::Highlight), Stroke, Qt::SolidLine, Qt::RoundCap));
        p.setBrush(Qt::NoBrush);
        // The arc follows the pull but is kept between 5 % and 100 %, then cut to 85 %, so a full
        // pull draws 306 degrees and leaves a gap.
        p.drawArc(ring, 90 * 16, -qRound(360 * 16 * qBound(0.05, fraction, 1.0) * 0.85));
    }
};
} // namespace

PullToRefresh::PullToRefresh(QAbstractScrollArea* view)
    : QObject(view)
    , m_view(view)
    , m_viewport(view->viewport())
    , m_indicator(new PullRing(view))
{
    m_indicator->setFixedSize(PullRing::Side, PullRing::Side);
    // Lets the pointer act on the viewport through the ring; otherwise the ring could cause the
    // very Leave event that cancels the pull.
    m_indicator->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_indicator->hide();
    m_viewport->installEventFilter(this);
}

bool PullToRefresh::indicatorShown() const { return m_indicator->isVisible(); }

void PullToRefresh::setPulled(int pulled)
{
    m_pulled = pulled;
    if (!m_view || pulled <= 0) {
        m_indicator->hide();
        return;
    }
    static_cast<PullRing*>(m_indicator)->fraction = double(pulled) / Threshold;
    // The ring's centre travels at most 48 pixels: a pull of 120 gives 24, so its top edge is at
    // 10.
    const int travel = qMin(pulled, Threshold) * 48 / Threshold;
    m_indicator->move((m_view->width() - PullRing::Side) / 2, travel - PullRing::Side / 2);
    m_indicator->raise();
    m_indicator->show();
    m_indicator->update();
}

bool PullToRefresh::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_viewport || watched != m_viewport.data())
        return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const int dy = wheel->angleDelta().y();
        const QScrollBar* bar = m_view->verticalScrollBar();
        const bool atTop = !bar || bar->value() <= bar->minimum();
        if (dy > 0 && atTop) {
            setPulled(m_pulled + dy);
            if (m_pulled >= Threshold) {
                // Reset before the signal, so receivers find the ring hidden and the next pull
                // starts from zero.
                setPulled(0);
                Q_EMIT refreshRequested();
            }
            return true;
        }
        // Scrolling back first undoes the pull; the event is consumed, so the view does not scroll
        // meanwhile.
        if (dy < 0 && m_pulled > 0) {
            setPulled(qMax(0, m_pulled + dy));
            return true;
        }
    } else if (event->type() == QEvent::Leave && m_pulled != 0) {
        setPulled(0);
    }
    return QObject::eventFilter(watched, event);
}

} // namespace kolvane::views
