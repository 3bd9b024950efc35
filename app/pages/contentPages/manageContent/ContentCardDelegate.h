#pragma once

#include "app_export.h"

#include <QCache>
#include <QHash>
#include <QPixmap>
#include <QSize>
#include <QStringList>
#include <QStyledItemDelegate>

class ContentCardModel;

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

private:
    // The rounded covers and the title lines are made once and reused by
    // every frame.
    QPixmap roundedCover(const QString& url, const QSize& side, qreal ratio, const QPalette& palette) const;
    QStringList titleLines(const QString& title, const QFont& font, int width) const;

    const ContentCardModel* m_model;
    mutable QCache<QString, QPixmap> m_covers { 48 * 1024 };
    mutable QHash<QString, QStringList> m_titles;
    QSize m_cell { CoverSide + ColumnGap, CoverSide * 4 / 3 + RowGap };
};
