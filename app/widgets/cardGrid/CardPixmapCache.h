#pragma once

#include "app_export.h"

#include <QCache>
#include <QFont>
#include <QPalette>
#include <QPixmap>
#include <QRect>
#include <QString>

#include <functional>

class QPainter;

// Cards of a grid painted once into a pixmap of their own and copied onto the
// view in every later frame: scrolling then costs a copy per card instead of
// its shapes, pictures and text. A card is kept under a key that names all it
// shows; one still waiting for a picture is not kept, so that it is painted
// afresh once the picture is there. A card is always painted into a pixmap of
// its own (clear where it shows nothing), never straight onto the view.
class APP_EXPORT CardPixmapCache {
public:
    using Paint = std::function<void(QPainter* painter, const QRect& card)>;

    explicit CardPixmapCache(int maxKiB)
        : m_cards(maxKiB)
    {
    }

    // Draws the card that `paint` paints into `rect`; `paint` paints into the
    // card's pixmap, in the rectangle it is given.
    void draw(QPainter* painter, const QRect& rect, const QString& key, bool keep, const Paint& paint) const;
    // The part of a card's key that the view's font and colours make; the
    // cards' own data makes the rest.
    QString styleKey(const QFont& font, const QPalette& palette) const;
    // How often a card was painted rather than copied (for tests of the cache).
    int paints() const { return m_paints; }

private:
    mutable QCache<QString, QPixmap> m_cards;
    mutable int m_paints = 0;
    mutable QFont m_font;
    mutable qint64 m_palette = -1;
    mutable QString m_styleKey;
};
