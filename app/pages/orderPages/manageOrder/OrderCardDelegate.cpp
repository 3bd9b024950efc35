#include "pages/orderPages/manageOrder/OrderCardDelegate.h"

#include "models/order/ManageOrderData.h"
#include "pages/orderPages/manageOrder/OrderCardModel.h"
#include "services/core/GlobalData.h"
#include "services/image/NetworkPictureCache.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

OrderCardDelegate::OrderCardDelegate(const OrderCardModel* model, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
{
}

int OrderCardDelegate::columnCount(int viewWidth)
{
    return std::max(1, static_cast<int>(std::ceil(viewWidth / double(MaxCardWidth + ColumnGap))));
}

QSize OrderCardDelegate::cellSize(int viewWidth)
{
    const int columns = columnCount(viewWidth);
    // The icon layout wraps a row that reaches the view's last pixel, so the
    // cells share one pixel less than the width: a width they divide exactly
    // would push the last card of every row into the next.
    const int cellWidth = std::max(ColumnGap + 40, (viewWidth - 1) / columns);
    const int cardWidth = cellWidth - ColumnGap;
    return QSize(cellWidth, cardWidth * 4 / 3 + RowGap);
}

QSize OrderCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return m_cell; }

bool OrderCardDelegate::showsSeller(const ManageOrderData& order, qint64 userId) { return order.buyerId == userId; }

void OrderCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const ManageOrderData* order = m_model->orderAt(index.row());
    if (!order)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);

    // Half the gap on each side, so the cards stand 16 apart.
    const QRect cell = option.rect;
    const int cardWidth = cell.width() - ColumnGap;
    const QRect card(cell.left() + ColumnGap / 2, cell.top(), cardWidth, cell.height() - RowGap);
    QFont themeFont = option.font;
    themeFont.setPixelSize(14);
    const QFontMetrics themeMetrics(themeFont);
    // The cover keeps its 150 pixels of height in a card narrower than 200
    // (cropped at the sides, not shrunk with the card): a shrunk cover left
    // the tall card's lower part empty. Only a card too short for the cover
    // and the two lines under it takes the height from the cover.
    const int underCover = ThemeGap + themeMetrics.height() + AvatarGap + AvatarSize + 2;
    const QRect cover(card.topLeft(), QSize(cardWidth, std::clamp(card.height() - underCover, 0, CoverSize.height())));

    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(cover), 8, 8);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QImage picture = NetworkPictureCache::instance().picture(order->coverUrl, CoverSize * ratio);
    if (picture.isNull()) {
        painter->fillPath(rounded, option.palette.color(QPalette::AlternateBase));
    } else {
        painter->setClipPath(rounded);
        // Scaled to fill the cover and cropped about the centre.
        const double scale
            = std::max(cover.width() / double(picture.width()), cover.height() / double(std::max(1, picture.height())));
        const QSizeF shown(cover.width() / scale, cover.height() / scale);
        const QRectF source(
            QPointF((picture.width() - shown.width()) / 2, (picture.height() - shown.height()) / 2), shown);
        painter->drawImage(QRectF(cover), picture, source);
        painter->setClipping(false);
    }

    painter->setFont(themeFont);
    painter->setPen(option.palette.color(QPalette::Text));
    const QRect themeLine(card.left(), cover.bottom() + ThemeGap, cardWidth, themeMetrics.height());
    painter->drawText(
        themeLine, Qt::AlignLeft | Qt::AlignVCenter, themeMetrics.elidedText(order->theme, Qt::ElideRight, cardWidth));

    const bool seller = showsSeller(*order, GlobalData::userId);
    const QString avatarUrl = seller ? order->sellerAvatarUrl : order->buyerAvatarUrl;
    const QString name = seller ? order->sellerName : order->buyerName;
    const QRect avatar(card.left(), themeLine.bottom() + AvatarGap, AvatarSize, AvatarSize);
    QPainterPath circle;
    circle.addEllipse(QRectF(avatar));
    const QImage face
        = NetworkPictureCache::instance().picture(avatarUrl, QSize(AvatarSize, AvatarSize) * std::ceil(ratio * 2));
    if (face.isNull()) {
        painter->fillPath(circle, option.palette.color(QPalette::Mid));
    } else {
        painter->setClipPath(circle);
        painter->drawImage(QRectF(avatar), face);
        painter->setClipping(false);
    }
    QFont nameFont = option.font;
    nameFont.setPixelSize(12);
    painter->setFont(nameFont);
    painter->setPen(option.palette.color(QPalette::PlaceholderText));
    const QFontMetrics nameMetrics(nameFont);
    const QRect nameLine(avatar.right() + 5, avatar.top() - 2, cardWidth - AvatarSize - 5, AvatarSize + 4);
    painter->drawText(
        nameLine, Qt::AlignLeft | Qt::AlignVCenter, nameMetrics.elidedText(name, Qt::ElideRight, nameLine.width()));
    painter->restore();
}
