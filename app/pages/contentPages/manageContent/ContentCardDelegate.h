#pragma once

#include "app_export.h"

#include <QCache>
#include <QHash>
#include <QPixmap>
#include <QSize>
#include <QStringList>
#include <QStyledItemDelegate>

#include "widgets/cardGrid/CardPixmapCache.h"

class ContentCardModel;
struct ContentWaterfallData;

// Paints one post card inside its grid cell: a rounded panel with a soft
// shadow, the cover (at most 200 × 200, never wider than the card, scaled to
// fill and cropped) with the view count over its bottom right corner, and the
// title in at most two lines. Covers come from the network picture cache,
// decoded there at the size drawn here; a missing one leaves a plain tile.
class APP_EXPORT ContentCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int ColumnStep = 216;
    static constexpr int ColumnGap = 16;
    static constexpr int RowGap = 24;
    static constexpr int CoverSide = 200;
    // How far the shadow lies below the card.
    static constexpr int ShadowDrop = 2;

    explicit ContentCardDelegate(const ContentCardModel* model, QObject* parent = nullptr);

    // Columns for a view this wide: the width divided by 216, rounded up,
    // at least one; the cell holds a card three wide to four high and the gaps.
    static int columnCount(int viewWidth);
    static QSize cellSize(int viewWidth);
    // Where the card and its cover lie in a cell.
    static QRect cardRect(const QRect& cell);
    static QRect coverRect(const QRect& card);

    void setCellSize(const QSize& size) { m_cell = size; }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    const CardPixmapCache& cards() const { return m_cards; }

private:
    void paintCard(QPainter* painter, const QRect& card, const ContentWaterfallData& post,
        const QStyleOptionViewItem& option) const;
    // The rounded covers and the title lines are made once and reused by
    // every frame.
    QPixmap roundedCover(const QString& url, const QSize& side, qreal ratio, const QPalette& palette) const;
    QStringList titleLines(const QString& title, const QFont& font, int width) const;
    // The panel with its shadow below, the same behind every card.
    QPixmap panel(const QSize& card, qreal ratio, const QPalette& palette) const;
    // The eye before the view count, with room round it for its soft edge.
    static constexpr int EyeMargin = 2;
    QPixmap eye(qreal ratio) const;

    const ContentCardModel* m_model;
    mutable QCache<QString, QPixmap> m_covers { 48 * 1024 };
    mutable QHash<QString, QStringList> m_titles;
    // A few screens of whole cards.
    CardPixmapCache m_cards { 24 * 1024 };
    mutable QPixmap m_panel;
    mutable QString m_panelKey;
    mutable QPixmap m_eye;
    QSize m_cell { CoverSide + ColumnGap, CoverSide * 4 / 3 + RowGap };
};
