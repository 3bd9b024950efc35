/*
 * Lays out one shot's pictures and text chips and tells a click from a long press with a
 * single-shot timer. A press starts the timer; whichever comes first, its timeout or the release,
 * decides which signal goes out. The card does not mark itself on a click: its holder answers the
 * signal by calling setMarked(), which shows or hides a veil with a check over the pictures.
 */
#include "widgets/historyScriptWaterfall/HistoryShotCard.h"

#include "widgets/historyScriptWaterfall/ShotTiles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {
// The mark's green.
constexpr QRgb MarkColour = 0xFF1AAD19;
constexpr int MarkHeight = 100;

// The mark lies over the card's pictures and lets clicks through to the card.
class MarkLayer : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Alpha 150 of 255 lets the pictures show through the veil.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor veil = palette().color(QPalette::Base);
        veil.setAlpha(150);
        p.fillRect(rect(), veil);
        const QPixmap check = ShotTiles::icon(ShotTiles::Icon::CheckCircle, 50, QColor::fromRgba(MarkColour));
        // Centres the 50 wide check. In a layer 200 wide, QRect::center() gives x = 99, and less
        // 24 the check starts at 75, leaving 75 on both sides.
        p.drawPixmap(rect().center() - QPoint(24, 24), check);
    }
};
} // namespace

HistoryShotCard::HistoryShotCard(const MovieScriptData& shot, QWidget* parent)
    : QWidget(parent)
{
    setProperty("kind", "card");
    setAttribute(Qt::WA_StyledBackground);
    setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    column->setSpacing(4);
    auto* pictures = new QHBoxLayout;
    pictures->setSpacing(4);
    pictures->addWidget(ShotTiles::referenceTile(ShotTiles::firstUrl(shot.referenceImageList), 100, this));
    // Two tiles of 50 without a gap between them match the reference tile of 100 beside them.
    auto* small = new QVBoxLayout;
    small->setSpacing(0);
    small->addWidget(ShotTiles::smallTile(ShotTiles::firstUrl(shot.lightImageList), ShotTiles::Icon::Light, 50, this));
    small->addWidget(
        ShotTiles::smallTile(ShotTiles::firstUrl(shot.sceneImageList), ShotTiles::Icon::Landscape, 50, this));
    pictures->addLayout(small);
    pictures->addStretch();
    column->addLayout(pictures);
    const auto row = [&](const QString& a, const QString& b) {
        auto* line = new QHBoxLayout;
        line->setSpacing(4);
        line->addWidget(ShotTiles::chip(a, 10, 3, this), 1);
        line->addWidget(ShotTiles::chip(b, 10, 3, this), 1);
        column->addLayout(line);
    };
    row(ShotTiles::labelled(QStringLiteral("焦段："), shot.focalLength),
        ShotTiles::labelled(QStringLiteral("时长："), shot.duration));
    row(ShotTiles::labelled(ShotTiles::CameraPositionLabel, shot.cameraPosition),
        ShotTiles::labelled(QStringLiteral("景别："), shot.shootingScale));
    column->addWidget(ShotTiles::chip(ShotTiles::labelled(QStringLiteral("说明："), shot.notes), 10, 3, this));
    column->addStretch();

    m_mark = new MarkLayer(this);
    // Without this the layer would take the presses over the pictures, and a marked card could not
    // be unmarked there.
    m_mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_mark->hide();

    m_longPress.setSingleShot(true);
    m_longPress.setInterval(LongPressMs);
    connect(&m_longPress, &QTimer::timeout, this, [this] {
        // Clears the press, so the release that follows a long press does not count as a click as
        // well. Held for 700 ms, the card emits longPressed() alone; let go after 300 ms,
        // clicked() alone.
        m_pressed = false;
        Q_EMIT longPressed();
    });
}

void HistoryShotCard::setMarked(bool marked)
{
    m_marked = marked;
    m_mark->setVisible(marked);
    m_mark->raise();
}

void HistoryShotCard::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    m_longPress.start();
}

void HistoryShotCard::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    m_longPress.stop();
    // Letting go outside the card gives up the click.
    if (m_pressed && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
    m_pressed = false;
}

void HistoryShotCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The layer is in no layout, so it is placed by hand here; on a card lower than 100 it ends at
    // the card's edge.
    m_mark->setGeometry(0, 0, width(), qMin(MarkHeight, height()));
}
