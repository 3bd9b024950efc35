#include "pages/orderPages/manageOrder/OrderCardDelegate.h"

#include "models/order/ManageOrderData.h"
#include "pages/orderPages/manageOrder/OrderCardModel.h"
#include "services/core/GlobalData.h"
#include "services/image/NetworkPictureCache.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {
// The shape filled with the picture as its brush: one shape painted, where a
// clip to the shape would first be painted as a mask of its own.
void fillWithPicture(
    QPainter* painter, const QPainterPath& shape, const QImage& picture, const QRectF& target, const QRectF& source)
{
    QTransform placed;
    placed.translate(target.left(), target.top());
    placed.scale(target.width() / source.width(), target.height() / source.height());
    placed.translate(-source.left(), -source.top());
    QBrush brush(picture);
    brush.setTransform(placed);
    painter->fillPath(shape, brush);
}

// What a rectangle with rounded corners leaves out of the rectangle: its four corners.
QPainterPath roundedCorners(const QRectF& box, qreal radius)
{
    QPainterPath corners;
    const qreal d = 2 * radius;
    corners.moveTo(box.topLeft());
    corners.lineTo(box.left() + radius, box.top());
    corners.arcTo(QRectF(box.left(), box.top(), d, d), 90, 90);
    corners.closeSubpath();
    corners.moveTo(box.topRight());
    corners.lineTo(box.right(), box.top() + radius);
    corners.arcTo(QRectF(box.right() - d, box.top(), d, d), 0, 90);
    corners.closeSubpath();
    corners.moveTo(box.bottomRight());
    corners.lineTo(box.right() - radius, box.bottom());
    corners.arcTo(QRectF(box.right() - d, box.bottom() - d, d, d), 270, 90);
    corners.closeSubpath();
    corners.moveTo(box.bottomLeft());
    corners.lineTo(box.left(), box.bottom() - radius);
    corners.arcTo(QRectF(box.left(), box.bottom() - d, d, d), 180, 90);
    corners.closeSubpath();
    return corners;
}
} // namespace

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
    // Half the gap on each side, so the cards stand 16 apart.
    const QRect cell = option.rect;
    const QRect card(cell.left() + ColumnGap / 2, cell.top(), cell.width() - ColumnGap, cell.height() - RowGap);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const bool seller = showsSeller(*order, GlobalData::userId);
    const QString& avatarUrl = seller ? order->sellerAvatarUrl : order->buyerAvatarUrl;
    const QString& name = seller ? order->sellerName : order->buyerName;
    NetworkPictureCache& pictures = NetworkPictureCache::instance();
    auto settled = [&pictures](const QString& url, const QSize& size) {
        return url.isEmpty() || !pictures.picture(url, size).isNull() || pictures.hasFailed(url, size);
    };
    const bool keep = settled(order->coverUrl, CoverSize * ratio)
        && settled(avatarUrl, QSize(AvatarSize, AvatarSize) * std::ceil(ratio * 2));
    const QString key = m_cards.styleKey(option.font, option.palette) + order->coverUrl + QLatin1Char('\n') + avatarUrl
        + QLatin1Char('\n') + name + QLatin1Char('\n') + order->theme;
    // Only the rows the card fills are kept and copied: a tall card's lower part is empty.
    const QRect filled(card.topLeft(),
        QSize(card.width(), std::min(card.height(), CoverSize.height() + underCoverHeight(option.font))));
    m_cards.draw(painter, filled, key, keep, [&](QPainter* p, const QRect& where) {
        paintCard(p, QRect(where.topLeft(), card.size()), *order, avatarUrl, name, option);
    });
}

int OrderCardDelegate::underCoverHeight(const QFont& font) const
{
    if (font != m_underCoverFont || m_underCover < 0) {
        QFont themeFont = font;
        themeFont.setPixelSize(14);
        m_underCoverFont = font;
        m_underCover = ThemeGap + QFontMetrics(themeFont).height() + AvatarGap + AvatarSize + 2;
    }
    return m_underCover;
}

void OrderCardDelegate::paintCard(QPainter* painter, const QRect& card, const ManageOrderData& order,
    const QString& avatarUrl, const QString& name, const QStyleOptionViewItem& option) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const int cardWidth = card.width();
    QFont themeFont = option.font;
    themeFont.setPixelSize(14);
    const QFontMetrics themeMetrics(themeFont);
    // The cover keeps its 150 pixels of height in a card narrower than 200
    // (cropped at the sides, not shrunk with the card): a shrunk cover left
    // the tall card's lower part empty. Only a card too short for the cover
    // and the two lines under it takes the height from the cover.
    const int underCover = underCoverHeight(option.font);
    const QRect cover(card.topLeft(), QSize(cardWidth, std::clamp(card.height() - underCover, 0, CoverSize.height())));

    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(cover), 8, 8);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QImage picture = NetworkPictureCache::instance().picture(order.coverUrl, CoverSize * ratio);
    if (picture.isNull()) {
        painter->fillPath(rounded, option.palette.color(QPalette::AlternateBase));
    } else {
        // Scaled to fill the cover and cropped about the centre.
        const double scale
            = std::max(cover.width() / double(picture.width()), cover.height() / double(std::max(1, picture.height())));
        const QSizeF shown(cover.width() / scale, cover.height() / scale);
        const QRectF source(
            QPointF((picture.width() - shown.width()) / 2, (picture.height() - shown.height()) / 2), shown);
        // Drawn whole, then its corners cleared: only the corners' small
        // shapes are rasterised, not the outline of the whole picture. The
        // card is painted into a pixmap of its own, so clearing leaves the
        // view's ground there.
        painter->drawImage(QRectF(cover), picture, source);
        painter->save();
        painter->setCompositionMode(QPainter::CompositionMode_DestinationOut);
        painter->fillPath(roundedCorners(QRectF(cover), 8), Qt::black);
        painter->restore();
    }

    painter->setFont(themeFont);
    painter->setPen(option.palette.color(QPalette::Text));
    const QRect themeLine(card.left(), cover.bottom() + ThemeGap, cardWidth, themeMetrics.height());
    painter->drawText(
        themeLine, Qt::AlignLeft | Qt::AlignVCenter, themeMetrics.elidedText(order.theme, Qt::ElideRight, cardWidth));

    const QRect avatar(card.left(), themeLine.bottom() + AvatarGap, AvatarSize, AvatarSize);
    QPainterPath circle;
    circle.addEllipse(QRectF(avatar));
    const QImage face
        = NetworkPictureCache::instance().picture(avatarUrl, QSize(AvatarSize, AvatarSize) * std::ceil(ratio * 2));
    if (face.isNull()) {
        painter->fillPath(circle, option.palette.color(QPalette::Mid));
    } else {
        fillWithPicture(painter, circle, face, QRectF(avatar), QRectF(face.rect()));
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
