/*
 * Draws a fixed ring and builds the widget that swaps it with a line of text. Both children exist
 * from the start and setLoading() only switches which one is visible, so text set while loading is
 * kept and appears once loading ends.
 */
#include "platform/views/ProgressRing.h"

#include "platform/views/GradientTag.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace kolvane::views {

MySimpleProgressIndicator::MySimpleProgressIndicator(const QString&, QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(Side, Side);
}

void MySimpleProgressIndicator::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    constexpr qreal Stroke = 3;
    // The pen is centred on the outline, so half its width is taken off each side to keep the
    // stroke inside the widget.
    const QRectF ring = QRectF(rect()).adjusted(Stroke / 2, Stroke / 2, -Stroke / 2, -Stroke / 2);
    QPen track(palette().color(QPalette::Midlight), Stroke);
    p.setPen(track);
    p.drawEllipse(ring);
    // A fixed value of 0.5 on a scale of 0 to 100, clockwise from the top.
    QPen arc(SimpleLabel::defaultColor(), Stroke);
    p.setPen(arc);
    // Angles are in sixteenths of a degree and negative spans run clockwise. The span is 28.8,
    // rounded to 29, or about 1.8 degrees.
    p.drawArc(ring, 90 * 16, -qRound(360 * 16 * 0.005));
}

MyProgressIndicator::MyProgressIndicator(bool isLoading, const QString& text, QWidget* parent)
    : QWidget(parent)
    , m_loading(isLoading)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* ringRow = new QHBoxLayout;
    ringRow->setContentsMargins(0, 8, 0, 0);
    m_ring = new MySimpleProgressIndicator(QString(), this);
    ringRow->addStretch();
    ringRow->addWidget(m_ring);
    ringRow->addStretch();
    column->addLayout(ringRow);
    m_label = new QLabel(text, this);
    // Markup in the text is shown literally instead of being interpreted.
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setFixedHeight(40);
    m_label->setProperty("kind", "weak");
    QFont f = m_label->font();
    f.setPixelSize(12);
    m_label->setFont(f);
    m_label->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_label);
    // Takes up the spare height, so the ring or text stays at the top.
    column->addStretch();
    // Comes last because it uses both children.
    setLoading(isLoading);
}

void MyProgressIndicator::setLoading(bool isLoading)
{
    m_loading = isLoading;
    m_ring->setVisible(isLoading);
    m_label->setVisible(!isLoading);
}

void MyProgressIndicator::setText(const QString& text) { m_label->setText(text); }

QString MyProgressIndicator::text() const { return m_label->text(); }

// Asks for the widget's own hidden flag, so the answer is right even while the parent is not on
// screen; isVisible() would be false then.
bool MyProgressIndicator::ringShown() const { return !m_ring->isHidden(); }

bool MyProgressIndicator::textShown() const { return !m_label->isHidden(); }

} // namespace kolvane::views
