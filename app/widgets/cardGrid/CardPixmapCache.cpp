#include "widgets/cardGrid/CardPixmapCache.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// Qt hands a copy of more than about 96 rows to its worker threads and waits
// for them; in a frame of many cards, on a busy machine, that waiting costs
// more than the copies. Copied in bands below that height, each card stays
// on this thread. Only at a whole device pixel ratio: a band edge at a
// fraction of a pixel would show as a seam.
constexpr int BandRows = 64;

void copyCard(QPainter* painter, QPoint at, const QPixmap& card)
{
    const qreal ratio = card.devicePixelRatio();
    if (ratio != std::floor(ratio) || card.height() <= BandRows) {
        painter->drawPixmap(at, card);
        return;
    }
    for (int row = 0; row < card.height(); row += BandRows) {
        const int rows = std::min(BandRows, card.height() - row);
        painter->drawPixmap(QRectF(at.x(), at.y() + row / ratio, card.width() / ratio, rows / ratio), card,
            QRectF(0, row, card.width(), rows));
    }
}
} // namespace

void CardPixmapCache::draw(
    QPainter* painter, const QRect& rect, const QString& key, bool keep, const Paint& paint) const
{
    ++m_paints;
    if (rect.isEmpty())
        return;
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QString sizedKey = QStringLiteral("%1x%2@%3 ").arg(rect.width()).arg(rect.height()).arg(ratio) + key;
    if (const QPixmap* found = keep ? m_cards.object(sizedKey) : nullptr) {
        --m_paints;
        copyCard(painter, rect.topLeft(), *found);
        return;
    }
    auto* card = new QPixmap(rect.size() * ratio);
    card->setDevicePixelRatio(ratio);
    card->fill(Qt::transparent);
    {
        QPainter cardPainter(card);
        cardPainter.setFont(painter->font());
        paint(&cardPainter, QRect(QPoint(0, 0), rect.size()));
    }
    copyCard(painter, rect.topLeft(), *card);
    if (!keep) {
        delete card;
        return;
    }
    m_cards.insert(sizedKey, card, std::max(1, static_cast<int>(qint64(card->width()) * card->height() * 4 / 1024)));
}

QString CardPixmapCache::styleKey(const QFont& font, const QPalette& palette) const
{
    // Asked for every card of every frame: made again only when they change.
    if (palette.cacheKey() != m_palette || font != m_font || m_styleKey.isEmpty()) {
        m_palette = palette.cacheKey();
        m_font = font;
        m_styleKey = font.key();
        for (int role = 0; role < QPalette::NColorRoles; ++role)
            m_styleKey += QLatin1Char(' ') + QString::number(palette.color(QPalette::ColorRole(role)).rgba(), 16);
        m_styleKey += QLatin1Char('\n');
    }
    return m_styleKey;
}
