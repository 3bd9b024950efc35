/*
 * Builds the small visual parts of a shot's card: picture tiles, icons drawn with paths, and text
 * chips. Both tile functions first make sure that the shared image cache builds its requests
 * through the object store settings, then create a fixed-size picture view, give it its icons and
 * hand it the URL last. The icons come from one scalable drawing function, coloured from the new
 * view's own palette. Widgets are created under the given parent, which owns them.
 */
#include "widgets/historyScriptWaterfall/ShotTiles.h"

#include "platform/views/NetworkImageCache.h"
#include "platform/views/NetworkPictureView.h"
#include "services/upload/ObjectStoreSettings.h"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

using kolvane::views::NetworkPictureView;

namespace ShotTiles {

void routeBucketPictures()
{
    // The function-local static runs its initialiser on the first call only, and the language
    // makes that safe across threads. Later calls cost one check, so each tile function can call
    // this without keeping track.
    static const bool once = [] {
        // The factory asks for the location on each request instead of capturing it here, so it
        // works with whatever the settings return at that moment.
        kolvane::views::NetworkImageCache::instance().setRequestFactory(
            [](const QUrl& url) { return ObjectStoreSettings::location().requestFor(url); });
        return true;
    }();
    Q_UNUSED(once);
}

// Every coordinate is a fraction of `side`, so one drawing serves all sizes. A new icon needs an
// enum value and a case here; a kind without a case would come back as an empty transparent
// pixmap.
QPixmap icon(Icon kind, int side, const QColor& color)
{
    QPixmap pixmap(side, side);
    // A new pixmap's contents are uninitialised, so it has to be cleared before painting or stray
    // pixels would show round the lines.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = side;
    // The stroke grows with the icon but never gets thinner than 1.5: a side of 24 gives 2, while
    // a side of 12 would give 1 and is raised to 1.5.
    QPen pen(color, qMax(1.5, s / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case Icon::Picture:
        p.drawRoundedRect(QRectF(s * 0.12, s * 0.2, s * 0.76, s * 0.6), s * 0.06, s * 0.06);
        p.drawEllipse(QPointF(s * 0.35, s * 0.4), s * 0.07, s * 0.07);
        p.drawPolyline(QPolygonF({ QPointF(s * 0.16, s * 0.74), QPointF(s * 0.42, s * 0.5), QPointF(s * 0.58, s * 0.64),
            QPointF(s * 0.68, s * 0.55), QPointF(s * 0.86, s * 0.72) }));
        break;
    case Icon::Light:
        p.drawEllipse(QPointF(s * 0.5, s * 0.42), s * 0.2, s * 0.2);
        p.drawLine(QPointF(s * 0.42, s * 0.72), QPointF(s * 0.58, s * 0.72));
        p.drawLine(QPointF(s * 0.44, s * 0.82), QPointF(s * 0.56, s * 0.82));
        break;
    case Icon::Landscape:
        // The last point repeats the first, because a polyline does not close itself and the ridge
        // would lack its base line.
        p.drawPolyline(QPolygonF({ QPointF(s * 0.1, s * 0.8), QPointF(s * 0.38, s * 0.35), QPointF(s * 0.55, s * 0.6),
            QPointF(s * 0.68, s * 0.45), QPointF(s * 0.9, s * 0.8), QPointF(s * 0.1, s * 0.8) }));
        p.drawEllipse(QPointF(s * 0.75, s * 0.25), s * 0.07, s * 0.07);
        break;
    case Icon::Edit:
        p.drawLine(QPointF(s * 0.2, s * 0.8), QPointF(s * 0.75, s * 0.25));
        p.drawLine(QPointF(s * 0.2, s * 0.8), QPointF(s * 0.2, s * 0.65));
        p.drawLine(QPointF(s * 0.2, s * 0.8), QPointF(s * 0.35, s * 0.8));
        p.drawLine(QPointF(s * 0.62, s * 0.18), QPointF(s * 0.82, s * 0.38));
        break;
    case Icon::CheckCircle:
        // The disc is filled without an outline, then a white pen is set for the tick. The brush
        // stays set, but a polyline is not filled.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QRectF(s * 0.05, s * 0.05, s * 0.9, s * 0.9));
        p.setPen(QPen(Qt::white, qMax(2.0, s / 10), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(
            QPolygonF({ QPointF(s * 0.28, s * 0.52), QPointF(s * 0.44, s * 0.67), QPointF(s * 0.72, s * 0.36) }));
        break;
    case Icon::Plus:
        p.drawLine(QPointF(s * 0.5, s * 0.15), QPointF(s * 0.5, s * 0.85));
        p.drawLine(QPointF(s * 0.15, s * 0.5), QPointF(s * 0.85, s * 0.5));
        break;
    case Icon::Remove:
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        // This disc touches all four edges of the pixmap, so an outline would be cut off there;
        // hence no pen while it is drawn.
        p.drawEllipse(QRectF(0, 0, s, s));
        p.setPen(QPen(Qt::white, qMax(1.5, s / 8), Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(s * 0.32, s * 0.32), QPointF(s * 0.68, s * 0.68));
        p.drawLine(QPointF(s * 0.68, s * 0.32), QPointF(s * 0.32, s * 0.68));
        break;
    case Icon::Back:
        p.drawPolyline(
            QPolygonF({ QPointF(s * 0.65, s * 0.15), QPointF(s * 0.3, s * 0.5), QPointF(s * 0.65, s * 0.85) }));
        break;
    }
    return pixmap;
}

QWidget* referenceTile(const QString& firstUrl, int side, QWidget* parent)
{
    routeBucketPictures();
    auto* view = new NetworkPictureView(parent);
    view->setFixedSize(side, side);
    view->setCornerRadius(4);
    // The icon takes a third of the tile, in whole pixels: a side of 64 gives 21. The view must
    // exist first, as its palette supplies the colour.
    view->setPlaceholderIcon(icon(Icon::Picture, side / 3, view->palette().color(QPalette::PlaceholderText)));
    view->setUrl(firstUrl);
    return view;
}

QWidget* smallTile(const QString& firstUrl, Icon kind, int side, QWidget* parent)
{
    routeBucketPictures();
    auto* view = new NetworkPictureView(parent);
    view->setFixedSize(side, side);
    view->setCornerRadius(4);
    // The same icon is drawn twice in different colours: this one for the tile without a picture,
    // the next for lying on the veil over a picture. Both take half the side.
    view->setPlaceholderIcon(icon(kind, side / 2, view->palette().color(QPalette::PlaceholderText)));
    view->setVeilIcon(icon(kind, side / 2, view->palette().color(QPalette::BrightText)));
    view->setUrl(firstUrl);
    return view;
}

QString labelled(const QString& label, const std::optional<QString>& value)
{
    // An absent value and an empty one give the same text.
    return label + value.value_or(QString());
}

QLabel* chip(const QString& text, int pixelSize, int maxLines, QWidget* parent)
{
    auto* label = new QLabel(parent);
    // Without this the label would guess the format, and text that looks like markup would be
    // rendered as such.
    label->setTextFormat(Qt::PlainText);
    label->setProperty("kind", "tag");
    // One line is elided rather than wrapped into a clipped second line.
    label->setWordWrap(maxLines > 1);
    QFont f = label->font();
    f.setPixelSize(pixelSize);
    label->setFont(f);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setStyleSheet(QStringLiteral("padding: 2px 4px; border-radius: 4px;"));
    const QFontMetrics metrics(f);
    // The 2px padding above and below takes 4 of the 6 extra pixels. With a line spacing of 15 and
    // two lines the chip is at least 19 and at most 36 high.
    label->setMaximumHeight(metrics.lineSpacing() * maxLines + 6);
    label->setMinimumHeight(metrics.lineSpacing() + 4);
    // A single line is shortened to 200 pixels, measured in the same font the label uses. Longer
    // chips get the full text and are limited by the maximum height alone, so the tooltip carries
    // the whole text in both cases.
    label->setText(maxLines > 1 ? text : metrics.elidedText(text, Qt::ElideRight, 200));
    label->setToolTip(text);
    return label;
}

} // namespace ShotTiles
