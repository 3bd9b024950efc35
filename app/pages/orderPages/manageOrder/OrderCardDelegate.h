#pragma once

#include "app_export.h"
#include "widgets/cardGrid/CardPixmapCache.h"

#include <QFont>
#include <QSize>
#include <QStyledItemDelegate>

class OrderCardModel;
struct ManageOrderData;

// Paints one order card inside its grid cell: the cover, scaled to fill and
// cropped with rounded corners, the theme on one line and the other party
// (round avatar and name). Pictures come from the network picture cache,
// decoded there at the size drawn here; a missing one leaves a plain tile.
class APP_EXPORT OrderCardDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    static constexpr int MaxCardWidth = 200;
    static constexpr int ColumnGap = 16;
    static constexpr int RowGap = 24;
    static constexpr QSize CoverSize { 200, 150 };
    static constexpr int AvatarSize = 14;
    // Between the cover and the theme line, and the theme line and the avatar.
    static constexpr int ThemeGap = 7;
    static constexpr int AvatarGap = 5;

    explicit OrderCardDelegate(const OrderCardModel* model, QObject* parent = nullptr);

    // The cell of the grid for a view this wide: as many columns as fit cards
    // at most 200 wide, each card three quarters as wide as it is high.
    static QSize cellSize(int viewWidth);
    static int columnCount(int viewWidth);

    void setCellSize(const QSize& size) { m_cell = size; }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The signed-in user's counterpart in the order: the seller when the user
    // is its buyer, the buyer otherwise.
    static bool showsSeller(const ManageOrderData& order, qint64 userId);
    const CardPixmapCache& cards() const { return m_cards; }

private:
    // The theme line, the avatar line and their gaps below the cover.
    int underCoverHeight(const QFont& font) const;
    void paintCard(QPainter* painter, const QRect& card, const ManageOrderData& order, const QString& avatarUrl,
        const QString& name, const QStyleOptionViewItem& option) const;

    const OrderCardModel* m_model;
    // A few screens of whole cards.
    CardPixmapCache m_cards { 24 * 1024 };
    mutable QFont m_underCoverFont;
    mutable int m_underCover = -1;
    QSize m_cell { MaxCardWidth + ColumnGap, MaxCardWidth * 4 / 3 + RowGap };
};
