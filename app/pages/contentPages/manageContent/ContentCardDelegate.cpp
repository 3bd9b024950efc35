/*
 * Sizes the grid's cells and paints the post cards in them. cellSize works out a cell from the
 * view's width, and cardRect and coverRect find the card and its cover inside a cell again, so
 * these three must agree on the gaps. paint goes through the cache of whole cards and hands it
 * paintCard as the way to make one; paintCard in turn puts a card together from the panel, the
 * cover, the eye and the title lines, each with a cache of its own. Those caches are mutable
 * because painting is const.
 */
#include "pages/contentPages/manageContent/ContentCardDelegate.h"

#include "models/content/ContentWaterfallData.h"
#include "pages/contentPages/manageContent/ContentCardModel.h"
#include "services/core/FormatCount.h"
#include "services/image/NetworkPictureCache.h"

#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <cmath>

namespace {
constexpr int CardRadius = 8;
constexpr int TitleInset = 8;

// Up to `maxLines` lines of `text` in `width`, the last one cut with an
// ellipsis when the text goes on.
QStringList wrapped(const QString& text, const QFont& font, int width, int maxLines)
{
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The width must be set before the line's length is read, since it decides how much text
        // the line takes.
        line.setLineWidth(width);
        const QString part = text.mid(line.textStart(), line.textLength());
        // Only the last line allowed is cut, and only if text is left after it. With maxLines 2
        // that is the line made while `lines` holds one entry.
        if (lines.size() == maxLines - 1 && line.textStart() + line.textLength() < text.size()) {
            // The whole rest of the text is given, not just this line's part: the part alone could
            // fit the width and would then get no ellipsis.
            lines.append(QFontMetrics(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        lines.append(part.trimmed());
    }
    layout.endLayout();
    return lines;
}

// Two curves meet at the left and right ends of the box, with a circle in the middle. A quadratic
// curve goes only halfway to its control point, so the control points lie outside the box while
// the lids stay inside. For a box 9 high the upper one lies 3.15 above the top and the lid peaks
// about 0.7 below it.
void drawEye(QPainter* p, const QRectF& box)
{
    QPainterPath eye;
    eye.moveTo(box.left(), box.center().y());
    eye.quadTo(box.center().x(), box.top() - box.height() * 0.35, box.right(), box.center().y());
    eye.quadTo(box.center().x(), box.bottom() + box.height() * 0.35, box.left(), box.center().y());
    p->drawPath(eye);
    const qreal r = box.height() * 0.28;
    p->drawEllipse(box.center(), r, r);
}
} // namespace

ContentCardDelegate::ContentCardDelegate(const ContentCardModel* model, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
{
}

// A view 216 wide has one column and one of 217 has two, so cells come out at the column step or
// narrower. A width of zero still gives one column, which keeps cellSize from dividing by zero.
int ContentCardDelegate::columnCount(int viewWidth)
{
    return std::max(1, static_cast<int>(std::ceil(viewWidth / double(ColumnStep))));
}

QSize ContentCardDelegate::cellSize(int viewWidth)
{
    const int columns = columnCount(viewWidth);
    // The icon layout wraps a row that reaches the view's last pixel, so the
    // cells share one pixel less than the width: a width they divide exactly
    // would push the last card of every row into the next.
    const int cellWidth = std::max(ColumnGap + 40, (viewWidth - 1) / columns);
    // The lower bound above leaves a card at least 40 wide. For a view 1000 wide there are 5
    // columns, cells of 999 / 5 = 199, cards of 183 and a cell height of 183 * 4 / 3 + 24 = 268.
    // Multiplying before dividing keeps the integer result close.
    const int cardWidth = cellWidth - ColumnGap;
    return QSize(cellWidth, cardWidth * 4 / 3 + RowGap);
}

// Undoes cellSize: half of the column gap goes on each side of the card, while the whole row gap
// lies below it, where the shadow falls. A cell 199 wide gives a card 183 wide, 8 in from the
// left.
QRect ContentCardDelegate::cardRect(const QRect& cell)
{
    const int cardWidth = cell.width() - ColumnGap;
    return QRect(cell.left() + ColumnGap / 2, cell.top(), cardWidth, cell.height() - RowGap);
}

// Cards from cellSize are at most 200 wide, so their cover takes the full width; the centring
// matters only for a wider card.
QRect ContentCardDelegate::coverRect(const QRect& card)
{
    const int side = std::min(CoverSide, card.width());
    return QRect(card.left() + (card.width() - side) / 2, card.top(), side, side);
}

// The same size for every index, so a title's length never changes the layout. It must be set
// again through setCellSize when the view's width changes.
QSize ContentCardDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const { return m_cell; }

QPixmap ContentCardDelegate::roundedCover(
    const QString& url, const QSize& side, qreal ratio, const QPalette& palette) const
{
    // The ratio is part of the key because the pixmap is made in device pixels: a cover 183 wide
    // is 366 pixels wide at ratio 2, and a screen with another scale needs its own.
    const QString key = QStringLiteral("%1x%2@%3 ").arg(side.width()).arg(side.height()).arg(ratio) + url;
    if (QPixmap* found = m_covers.object(key))
        return *found;
    const QImage picture = NetworkPictureCache::instance().picture(url, side * ratio);
    QPixmap pixmap(side * ratio);
    // With the ratio set before the painter opens, everything below is drawn in logical
    // coordinates.
    pixmap.setDevicePixelRatio(ratio);
    // Opaque, with the panel's colour in the corners: copied, not blended.
    pixmap.fill(palette.color(QPalette::Base));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(side)), CardRadius, CardRadius);
    if (picture.isNull()) {
        p.fillPath(shape, palette.color(QPalette::AlternateBase));
        p.end();
        // Asked again each frame until the picture is there.
        return pixmap;
    }
    p.setClipPath(shape);
    p.drawImage(QRectF(QPointF(0, 0), QSizeF(side)), picture);
    p.end();
    // The cost is in KiB at 4 bytes a pixel, the unit of the limit given to m_covers: a 200 × 200
    // cover costs 156 at ratio 1 and 625 at ratio 2. The cache owns what it is given and may
    // delete it to make room, so it gets a copy and the local pixmap is returned.
    m_covers.insert(
        key, new QPixmap(pixmap), std::max(1, static_cast<int>(qint64(pixmap.width()) * pixmap.height() * 4 / 1024)));
    return pixmap;
}

QPixmap ContentCardDelegate::panel(const QSize& card, qreal ratio, const QPalette& palette) const
{
    // Only the latest panel is kept. The key names all that its look depends on, so a new card
    // size, ratio or colour replaces it.
    const QString key = QStringLiteral("%1x%2@%3 %4 %5")
                            .arg(card.width())
                            .arg(card.height())
                            .arg(ratio)
                            .arg(palette.color(QPalette::Shadow).rgba())
                            .arg(palette.color(QPalette::Base).rgba());
    if (key == m_panelKey)
        return m_panel;
    // Every card of a grid has the same: painted once.
    QPixmap pixmap(QSize(card.width(), card.height() + ShadowDrop) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    // The shadow: a faint copy of the panel shape 2 px lower; then the panel.
    QColor shade = palette.color(QPalette::Shadow);
    shade.setAlpha(28);
    p.setPen(Qt::NoPen);
    p.setBrush(shade);
    const QRect shape(QPoint(0, 0), card);
    p.drawRoundedRect(shape.translated(0, ShadowDrop), CardRadius, CardRadius);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(palette.color(QPalette::Base));
    p.drawRoundedRect(shape, CardRadius, CardRadius);
    p.end();
    m_panel = pixmap;
    m_panelKey = key;
    return m_panel;
}

QPixmap ContentCardDelegate::eye(qreal ratio) const
{
    // The ratio is the only thing the eye's pixmap depends on, so it is drawn again only when that
    // changes.
    if (!m_eye.isNull() && qFuzzyCompare(m_eye.devicePixelRatio(), ratio))
        return m_eye;
    // The same on every card: drawn once, in white at 70 %.
    constexpr int EyeWidth = 14;
    // The pixmap is 18 × 14 in logical pixels. The eye's box runs from 2.5 to 11.5 in height, and
    // the margin takes the 0.7 by which the 1.4 wide pen reaches past the outline.
    QPixmap pixmap(QSize(EyeWidth + 2 * EyeMargin, 10 + 2 * EyeMargin) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QColor onPicture(Qt::white);
    onPicture.setAlphaF(0.7);
    p.setPen(QPen(onPicture, 1.4));
    p.setBrush(Qt::NoBrush);
    drawEye(&p, QRectF(EyeMargin, EyeMargin + 0.5, EyeWidth, 9));
    p.end();
    m_eye = pixmap;
    return m_eye;
}

// Breaking a title into lines is costly to repeat for each frame. Width and font both move the
// breaks, so both belong to the key.
QStringList ContentCardDelegate::titleLines(const QString& title, const QFont& font, int width) const
{
    const QString key = QString::number(width) + QLatin1Char(' ') + font.key() + QLatin1Char(' ') + title;
    const auto found = m_titles.constFind(key);
    if (found != m_titles.constEnd())
        return *found;
    // Keeps the table from growing without end, as every new width adds its own entries. Dropping
    // all of them costs only a new layout for the titles still painted.
    if (m_titles.size() > 4000)
        m_titles.clear();
    const QStringList lines = wrapped(title, font, width, 2);
    m_titles.insert(key, lines);
    return lines;
}

void ContentCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // No post for the row means nothing to draw, so the cell stays empty.
    const ContentWaterfallData* post = m_model->postAt(index.row());
    if (!post)
        return;
    const QRect card = cardRect(option.rect);
    // The shadow reaches below the card.
    const QRect area = card.adjusted(0, 0, 0, ShadowDrop);
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QSize coverPixels = coverRect(card).size() * ratio;
    NetworkPictureCache& pictures = NetworkPictureCache::instance();
    // A card is settled once its cover can no longer change it: there is no address, the picture
    // is there, or loading it failed. The size asked for is the cover's size times the ratio, as
    // in roundedCover, so both ask about the same picture.
    const bool settled = post->coverUrl.isEmpty() || !pictures.picture(post->coverUrl, coverPixels).isNull()
        || pictures.hasFailed(post->coverUrl, coverPixels);
    // Whatever is drawn from the post must be in the key, or a changed post would go on showing
    // its old card. A new figure in paintCard therefore needs a place here too.
    const QString key = m_cards.styleKey(option.font, option.palette) + QString::number(post->numViews)
        + QLatin1Char('\n') + post->coverUrl + QLatin1Char('\n') + post->title;
    // The function holds `option` by reference and the post by pointer, so it is good only during
    // this call. It places the card by the rectangle it is given, less the shadow's height, and
    // not by the cell.
    m_cards.draw(painter, area, key, settled, [this, post, &option](QPainter* p, const QRect& where) {
        paintCard(p, QRect(where.topLeft(), where.size() - QSize(0, ShadowDrop)), *post, option);
    });
}

// Paints from back to front: the panel, the cover, the view count on the cover, then the title
// below it. Font, pen and brush are changed on the way, and save and restore keep that from the
// caller.
void ContentCardDelegate::paintCard(
    QPainter* painter, const QRect& card, const ContentWaterfallData& shown, const QStyleOptionViewItem& option) const
{
    const ContentWaterfallData* post = &shown;
    painter->save();
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    painter->drawPixmap(card.topLeft(), panel(card.size(), ratio, option.palette));
    const QRect cover = coverRect(card);
    painter->drawPixmap(cover.topLeft(), roundedCover(post->coverUrl, cover.size(), ratio, option.palette));

    // The views over the cover's bottom right corner, white at 70 %.
    painter->setRenderHint(QPainter::Antialiasing);
    QFont countFont = option.font;
    countFont.setPixelSize(12);
    const QFontMetrics countMetrics(countFont);
    const QString views = FormatCount::simpleCount(post->numViews);
    const int countWidth = countMetrics.horizontalAdvance(views);
    const int eyeWidth = 14;
    // The lower edge of the count's box, 8 above the cover's last row, and not the baseline of the
    // text.
    const int baseline = cover.bottom() - 8;
    // Sized to the text and placed from the right, so longer counts push the eye to the left. With
    // the cover's right at 182 and a count 30 wide, the box starts at 144 and the eye's pixmap at
    // 144 - 6 - 14 - 2 = 122; its margin puts the visible eye at 124.
    const QRect countBox(
        cover.right() - 8 - countWidth, baseline - countMetrics.height(), countWidth, countMetrics.height());
    QColor onPicture(Qt::white);
    onPicture.setAlphaF(0.7);
    painter->setPen(QPen(onPicture, 1.4));
    painter->setBrush(Qt::NoBrush);
    // The eye lies half a pixel down from a whole row; its pixmap keeps that.
    const QPoint eyeAt(countBox.left() - 6 - eyeWidth - EyeMargin, countBox.center().y() - 5 - EyeMargin);
    painter->drawPixmap(eyeAt, eye(ratio));
    painter->setFont(countFont);
    painter->drawText(countBox, Qt::AlignRight | Qt::AlignVCenter, views);

    QFont titleFont = option.font;
    titleFont.setPixelSize(14);
    painter->setFont(titleFont);
    painter->setPen(option.palette.color(QPalette::Text));
    const QFontMetrics titleMetrics(titleFont);
    const int titleWidth = card.width() - 2 * TitleInset;
    int top = cover.bottom() + 8;
    // The lines were broken for this same font and width, so each fits its rectangle. An added
    // line would also need the card's height in cellSize to grow.
    for (const QString& line : titleLines(post->title, titleFont, titleWidth)) {
        painter->drawText(QRect(card.left() + TitleInset, top, titleWidth, titleMetrics.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, line);
        top += titleMetrics.height() + 2;
    }
    painter->restore();
}
