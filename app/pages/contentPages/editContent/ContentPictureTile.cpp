/*
 * Paints one picture with a delete mark and turns a left press and release into one of two
 * signals. Painting asks the shared picture cache each time and shows a plain fill while that has
 * nothing; the cache's ready signal brings the repaint. A press is remembered until the release
 * decides whether it was a click and where it fell.
 */
#include "pages/contentPages/editContent/ContentPictureTile.h"

#include "services/image/NetworkPictureCache.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

ContentPictureTile::ContentPictureTile(const QString& url, QWidget* parent)
    : QWidget(parent)
    , m_url(url)
{
    setCursor(Qt::PointingHandCursor);
    connect(&NetworkPictureCache::instance(), &NetworkPictureCache::ready, this, [this](const QString& ready) {
        if (ready == m_url)
            update();
    });
}

QRect ContentPictureTile::markRect() const
{
    return QRect(width() - 4 - MarkSide, height() - 4 - MarkSide, MarkSide, MarkSide);
}

void ContentPictureTile::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    // Asked for in device pixels: a 160 by 160 tile at ratio 1.5 needs 240 by 240.
    const QImage picture = NetworkPictureCache::instance().picture(m_url, size() * devicePixelRatioF());
    if (picture.isNull()) {
        p.fillPath(shape, palette().color(QPalette::Mid));
    } else {
        p.setClipPath(shape);
        p.drawImage(QRectF(rect()), picture);
        p.setClipping(false);
    }
    // The delete mark: a ring with a cross, white at 70 % over the picture.
    QColor mark(Qt::white);
    mark.setAlphaF(0.7);
    p.setPen(QPen(mark, 1.5));
    // Half the 1.5 pen width comes off each side, so the ring's stroke stays inside the mark's
    // square.
    const QRectF r = QRectF(markRect()).adjusted(0.75, 0.75, -0.75, -0.75);
    p.drawEllipse(r);
    const qreal d = r.width() * 0.28;
    p.drawLine(r.center() + QPointF(-d, -d), r.center() + QPointF(d, d));
    p.drawLine(r.center() + QPointF(-d, d), r.center() + QPointF(d, -d));
}

void ContentPictureTile::mousePressEvent(QMouseEvent* event)
{
    m_pressed = event->button() == Qt::LeftButton;
    m_pressAt = event->position().toPoint();
    // Taken, so that moves and the release come here (and to the grid's
    // watch, which turns a long enough move into a drag).
    event->accept();
}

void ContentPictureTile::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pressed || event->button() != Qt::LeftButton)
        return;
    m_pressed = false;
    const QPoint at = event->position().toPoint();
    // Ending too far from the press is no click: 6 across and 5 down make 11, over a drag distance
    // of 10.
    if ((at - m_pressAt).manhattanLength() > QApplication::startDragDistance() || !rect().contains(at))
        return;
    // The mark answers 4 pixels beyond each side, 23 by 23 in all, up to the tile's right and
    // bottom edges.
    if (markRect().adjusted(-4, -4, 4, 4).contains(at))
        Q_EMIT removeAsked();
    else
        Q_EMIT opened();
}
