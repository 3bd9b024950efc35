/*
 * Paints order pictures as the cells of an item view, as grid tiles or as list rows by one flag,
 * and turns left clicks into tick or open callbacks. Painting and click handling take their
 * rectangles from the same geometry functions, so what reacts is what was drawn; a change of
 * layout belongs in those functions. Thumbnails come from a shared source that may have nothing
 * yet, in which case a plain ground stands in. Text metrics, tag sizes, time texts and repeated
 * shapes are kept between paints, so anything that alters their look must be part of their key.
 */
#include "pages/orderPages/manageImage/PictureDelegate.h"

#include "pages/orderPages/manageImage/PictureListModel.h"
#include "platform/files/SafeFileName.h"
#include "platform/views/GradientTag.h"
#include "services/core/FormatDate.h"
#include "services/core/FormatNum.h"
#include "widgets/baidu/DriveThumbnails.h"

#include <QApplication>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <cmath>

namespace {
constexpr int SidePad = 16;
constexpr int ListCheck = 16;
constexpr int TagGap = 10;
// Used both to measure a tag and to paint it; the two must agree, or the text no longer fits its
// box.
constexpr int TagFont = 10;
// The glyph of a picture that is not shown small (no theme role is this grey).
const QColor GlyphGrey(0x7F, 0x7F, 0x7F);

// Loaded on the first failed picture and kept for the rest of the run.
const QImage& failedMark()
{
    static const QImage mark(PictureDelegate::FailedMarkPath);
    return mark;
}

// Takes the font by value, so the caller's font keeps its size.
QFont sized(QFont f, int px)
{
    f.setPixelSize(px);
    return f;
}
} // namespace

// The state and the thumbnails may be null: no tags are drawn then, and pictures stay plain
// grounds. The model is used unchecked in painting and click handling, so it must be given.
PictureDelegate::PictureDelegate(const ManageImagePageState* state, const PictureListModel* model,
    DriveThumbnails* thumbnails, bool grid, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_state(state)
    , m_model(model)
    , m_thumbnails(thumbnails)
    , m_grid(grid)
{
}

// Takes the fewest columns that keep a tile within MaxTileWidth, then shares the width among them.
// The height is the width divided by 0.8, so a tile 160 wide is 200 high, which leaves room for
// the name below the square. A view not laid out yet (width 0) still gets one column and the
// minimum of 40 by 50.
QSize PictureDelegate::cellSize(int viewWidth)
{
    const int columns = std::max(1, static_cast<int>(std::ceil(viewWidth / double(MaxTileWidth))));
    // A pixel to spare: the icon layout wraps a row that fills the width exactly.
    const int width = std::max(40, (viewWidth - 2) / columns);
    return QSize(width, static_cast<int>(width / 0.8));
}

// The size is that of the original, not of the file shown; a picture without an original counts as
// 0.
QString PictureDelegate::sizeText(const BaiduImageFile& picture)
{
    return FormatNum::formatFileSize(picture.oriFile ? picture.oriFile->size / 1024 : 0);
}

// A time that cannot be converted gives an empty text.
QString PictureDelegate::timeText(const BaiduImageFile& picture)
{
    return FormatDate::int2DateTime(picture.file.localCtime).value_or(QString());
}

// Judged by the last suffix alone, in any case: "a.JPG" passes, "a.jpg.zip" does not, nor does a
// name without a suffix. "jpeg" needs its own test because it does not contain "jpg". Only list
// rows ask this; grid tiles try a thumbnail for every file.
bool PictureDelegate::showsPicture(const DriveFileEntry& file)
{
    const QString ext = QFileInfo(file.fileName()).suffix().toLower();
    return !ext.isEmpty()
        && (ext.contains(QStringLiteral("jpg")) || ext.contains(QStringLiteral("png"))
            || ext.contains(QStringLiteral("jpeg")));
}

QSize PictureDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    if (m_grid)
        return m_cell;
    // A row takes the width the view offers; only its height is fixed.
    return QSize(option.rect.width(), RowHeight);
}

QRect PictureDelegate::checkRect(const QRect& cell) const
{
    if (m_grid) {
        // The grid's name box does not depend on the name, so an empty one will do. The tick box
        // sits inside its lower left corner with 2 pixels below it; the + 1 is there because
        // QRect::bottom() is the last row inside.
        const QRect name = nameRect(cell, QString());
        return QRect(name.left() + 2, name.bottom() + 1 - GridCheck - 2, GridCheck, GridCheck);
    }
    return QRect(cell.left() + SidePad, cell.center().y() - ListCheck / 2, ListCheck, ListCheck);
}

QRect PictureDelegate::pictureRect(const QRect& cell) const
{
    if (m_grid) {
        const int side = std::min(cell.width() - 4, MaxTileWidth);
        return QRect(cell.left() + (cell.width() - side) / 2, cell.top(), side, side);
    }
    // Past the padding, the tick box and a gap of 20: the picture starts 16 + 16 + 20 = 52 pixels
    // from the row's left edge.
    return QRect(cell.left() + SidePad + ListCheck + 20, cell.center().y() - ListThumb / 2, ListThumb, ListThumb);
}

QRect PictureDelegate::nameRect(const QRect& cell, const QString& name) const
{
    if (m_grid) {
        const QRect pic = pictureRect(cell);
        return QRect(pic.left(), pic.bottom() + 1 + 5, pic.width(), NameHeight);
    }
    // Measured with the application's font, as painting does for its box, so that the clickable
    // name matches the drawn one. Callers must pass the name already stripped of format
    // characters.
    return listNameRect(cell, metricsOf(sized(QApplication::font(), 14)).horizontalAdvance(name));
}

QRect PictureDelegate::listNameRect(const QRect& cell, int nameWidth) const
{
    const QRect pic = pictureRect(cell);
    // A name gets its own width plus 2, but at most a third of the row: in a row of 900, a name
    // 120 wide gets 122 and one 500 wide gets 300.
    const int width = std::min(nameWidth + 2, std::max(0, cell.width() / 3));
    return QRect(pic.right() + 1 + 12, cell.top(), width, cell.height());
}

void PictureDelegate::paintPicture(QPainter* painter, const QRect& box, const DriveFileEntry& file, qreal radius) const
{
    const qreal dpr = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // Asked for in device pixels, to stay sharp on scaled screens: a box 100 wide at a ratio of
    // 1.5 asks for 150.
    const int side = static_cast<int>(std::ceil(box.width() * dpr));
    const QImage image = m_thumbnails ? m_thumbnails->thumbnail(file, side) : QImage();
    if (image.isNull()) {
        // The same ground on every row still waiting for its picture.
        const QColor ground = QApplication::palette().color(QPalette::Midlight);
        // Radius and colour are in the key because both change the stamp; a new palette thus gets
        // a new ground.
        m_stamps.draw(painter, box, QStringLiteral("ground %1 %2\n").arg(radius).arg(ground.rgba()), true,
            [radius, ground](QPainter* p, const QRect& where) {
                QPainterPath shape;
                shape.addRoundedRect(QRectF(where), radius, radius);
                p->setRenderHint(QPainter::Antialiasing);
                p->fillPath(shape, ground);
            });
        // A picture that could not be fetched or decoded says so; a plain
        // ground alone would read as one still loading.
        if (m_thumbnails && m_thumbnails->failed(file)) {
            // Three fifths of the shorter side, centred. In a box of 100 at 0 the mark is 60 and
            // the centre is 49, so it starts at 49 - 30 + 1 = 20 and leaves 20 on both sides.
            const int mark = std::min(box.width(), box.height()) * 3 / 5;
            const QRect markBox(box.center().x() - mark / 2 + 1, box.center().y() - mark / 2 + 1, mark, mark);
            painter->save();
            painter->setRenderHint(QPainter::SmoothPixmapTransform);
            painter->drawImage(markBox, failedMark());
            painter->restore();
        }
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(box), radius, radius);
    painter->setClipPath(clip);
    // Covering the square, centred.
    const QSizeF scaled = QSizeF(image.size()).scaled(QSizeF(box.size()), Qt::KeepAspectRatioByExpanding);
    // The longer side sticks out evenly and the clip cuts it off: a 400 by 300 image in a box of
    // 100 becomes about 133 by 100 and starts about 17 pixels left of the box.
    const QRectF target(box.left() + (box.width() - scaled.width()) / 2,
        box.top() + (box.height() - scaled.height()) / 2, scaled.width(), scaled.height());
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(target, image);
    painter->restore();
}

// Keeps the metrics of the last font only. The reference points into that one slot, so a call with
// another font changes what it shows: use it at once, do not hold it.
const QFontMetrics& PictureDelegate::metricsOf(const QFont& font) const
{
    if (!m_metrics || font != m_metricsFont) {
        m_metricsFont = font;
        m_metrics.emplace(font);
    }
    return *m_metrics;
}

// Holds the key of the last font, since building it for each tag of every row would repeat the
// same work.
const QString& PictureDelegate::fontKey(const QFont& font) const
{
    if (m_fontKey.isEmpty() || font != m_keyedFont) {
        m_keyedFont = font;
        m_fontKey = font.key();
    }
    return m_fontKey;
}

void PictureDelegate::drawCheck(
    QPainter* painter, const QStyleOptionButton& check, QStyle* style, const QWidget* widget) const
{
    // The look depends on the tick, the style and the palette, so all three are in the key.
    // Another state bit that changes the look, such as hover, would have to be added here.
    const QString key = QStringLiteral("check %1 %2 %3\n")
                            .arg(check.state & QStyle::State_On ? 1 : 0)
                            .arg(reinterpret_cast<quintptr>(style))
                            .arg(check.palette.cacheKey());
    m_stamps.draw(painter, check.rect, key, true, [&](QPainter* p, const QRect& where) {
        QStyleOptionButton placed = check;
        // The box must be drawn where the stamp asks, which need not be its place in the cell.
        placed.rect = where;
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &placed, p, widget);
    });
}

QList<PictureDelegate::SizedTag> PictureDelegate::sizedTags(
    const QFont& base, const ManageImagePageState::Picture& picture) const
{
    QList<SizedTag> sized;
    if (!m_state)
        return sized;
    const QList<ManageImagePageState::Tag> tags = m_state->tagsOf(picture);
    sized.reserve(tags.size());
    for (const ManageImagePageState::Tag& tag : tags) {
        // Size depends on font and text alone, so golden and simple tags of the same text share an
        // entry.
        const QString key = fontKey(base) + QLatin1Char('\n') + tag.text;
        auto found = m_tagSizes.constFind(key);
        if (found == m_tagSizes.constEnd())
            found = m_tagSizes.insert(key, kolvane::views::GradientTag::sizeFor(base, tag.text, TagFont));
        sized.append(SizedTag { tag, *found });
    }
    return sized;
}

void PictureDelegate::paintTags(
    QPainter* painter, QPoint at, const QFont& base, const QList<SizedTag>& tags, int rightLimit) const
{
    for (const SizedTag& sized : tags) {
        // Stops at the first tag that does not fit, even if a later one would. From x 100 with
        // limit 200, widths 40, 60 and 20 draw only the first: the second would end at 150 + 60 =
        // 210.
        if (at.x() + sized.size.width() > rightLimit)
            break;
        // Unlike the size, the painted stamp differs between the two looks, so the look is part of
        // this key.
        const QString key = fontKey(base)
            + (sized.tag.golden ? QStringLiteral("\ngolden\n") : QStringLiteral("\nsimple\n")) + sized.tag.text;
        m_stamps.draw(painter, QRect(at, sized.size), key, true, [&](QPainter* p, const QRect& where) {
            kolvane::views::GradientTag::paint(p, where, base, sized.tag.text, TagFont,
                sized.tag.golden ? kolvane::views::GoldenLabel::look() : kolvane::views::SimpleLabel::look());
        });
        at.rx() += sized.size.width() + TagGap;
    }
}

void PictureDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const ManageImagePageState::Picture picture = m_model->pictureAt(index.row());
    if (!picture)
        return;
    const QRect cell = option.rect;
    const QPalette& pal = option.palette;
    painter->save();
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(cell, pal.color(QPalette::AlternateBase));

    QStyleOptionButton check;
    check.rect = checkRect(cell);
    // Only the value 1 means ticked; click handling reads it the same way.
    check.state = QStyle::State_Enabled | (picture->selected.value() == 1 ? QStyle::State_On : QStyle::State_Off);
    check.palette = pal;
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();

    const QString name = SafeFileName::withoutFormatCharacters(picture->file.fileName());
    if (m_grid) {
        const QRect pic = pictureRect(cell);
        paintPicture(painter, pic, picture->file, 4);
        // After the picture, because the tags lie on top of it.
        paintTags(painter, pic.topLeft() + QPoint(2, 2), option.font, sizedTags(option.font, picture), pic.right());
        const QRect nameBox = nameRect(cell, name);
        painter->setFont(sized(option.font, 10));
        painter->setPen(pal.color(QPalette::Text));
        // Only the last suffix is dropped: "a.b.jpg" shows as "a.b".
        const QString base = QFileInfo(name).completeBaseName();
        painter->drawText(nameBox, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWrapAnywhere, base);
        // Drawn last, since the tick box lies within the name's box and must stay above a long
        // name.
        drawCheck(painter, check, style, widget);
    } else {
        drawCheck(painter, check, style, widget);
        const QRect pic = pictureRect(cell);
        if (showsPicture(picture->file)) {
            paintPicture(painter, pic, picture->file, 2);
        } else {
            m_stamps.draw(painter, pic, QStringLiteral("glyph"), true, [](QPainter* p, const QRect& where) {
                p->setPen(QPen(GlyphGrey, 1.5));
                p->setBrush(Qt::NoBrush);
                p->drawRoundedRect(QRectF(where).adjusted(2, 3, -2, -3), 2, 2);
                p->drawEllipse(QPointF(where.left() + 7.5, where.top() + 8.5), 1.5, 1.5);
            });
        }
        const QFont nameFont = sized(option.font, 14);
        const QFont boxFont = sized(QApplication::font(), 14);
        // Measured once here and handed to listNameRect, where nameRect would measure it again.
        const int nameWidth = metricsOf(boxFont).horizontalAdvance(name);
        const QRect nameBox = listNameRect(cell, nameWidth);
        painter->setFont(nameFont);
        painter->setPen(pal.color(QPalette::Text));
        // A name its box was measured to hold is drawn whole: eliding it
        // would measure it once more. (U+009C parts one name's variants.)
        const bool fits
            = nameFont == boxFont && nameWidth + 1 <= nameBox.width() && !name.contains(QChar(0x9C));
        painter->drawText(nameBox, Qt::AlignLeft | Qt::AlignVCenter,
            fits ? name : metricsOf(nameFont).elidedText(name, Qt::ElideMiddle, nameBox.width()));

        // Trailing part, from the right: time, gap, size, gap, tags.
        const QRect timeBox(cell.right() - SidePad - TimeBox, cell.top(), TimeBox, cell.height());
        const QRect sizeBox(timeBox.left() - TrailingGap - SizeBox, cell.top(), SizeBox, cell.height());
        painter->setFont(sized(option.font, 13));
        painter->setPen(pal.color(QPalette::PlaceholderText));
        // Rows with the same creation time share one formatted text.
        auto time = m_times.constFind(picture->file.localCtime);
        if (time == m_times.constEnd())
            time = m_times.insert(picture->file.localCtime, timeText(*picture));
        painter->drawText(timeBox, Qt::AlignRight | Qt::AlignVCenter, *time);
        painter->drawText(sizeBox, Qt::AlignRight | Qt::AlignVCenter, sizeText(*picture));
        // Tags stand right after the name, as far as room allows.
        const QList<SizedTag> tags = sizedTags(option.font, picture);
        if (!tags.isEmpty()) {
            int tagsWidth = 0;
            for (const SizedTag& sized : tags)
                tagsWidth += sized.size.width() + TagGap;
            const int tagsRight = sizeBox.left() - TrailingGap;
            // Every tag has the height of one line of the tag font.
            const int tagHeight = tags.constFirst().size.height();
            // With room to spare the tags end at the size column; otherwise they start 12 pixels
            // after the name and those that do not fit are left out. With tagsRight 600 and widths
            // 40 and 60, tagsWidth is 120 and they start at 480. If the name ends at 500 they
            // start at 512, and the second, which would reach 622, is dropped.
            paintTags(painter,
                QPoint(std::max(nameBox.right() + 12, tagsRight - tagsWidth), cell.center().y() - tagHeight / 2),
                option.font, tags, tagsRight);
        }
        // A one-pixel row: filled, not stroked, as a line of width 1 would cover it.
        painter->fillRect(
            QRect(cell.left() + SidePad, cell.bottom(), cell.width() - 2 * SidePad, 1), pal.color(QPalette::Midlight));
    }
    painter->restore();
}

// Acts on the release of the left button only. True tells the view that the click was used, even
// when no callback is set.
bool PictureDelegate::editorEvent(
    QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return false;
    const ManageImagePageState::Picture picture = m_model->pictureAt(index.row());
    if (!picture)
        return false;
    const QPoint at = mouse->position().toPoint();
    // Tested before the name, because in the grid the tick box lies inside the name's box and a
    // tick would otherwise open the picture. The 4 extra pixels around it make it easier to hit.
    if (checkRect(option.rect).adjusted(-4, -4, 4, 4).contains(at)) {
        // The state wanted after the click. It is only reported; the picture's mark is left for
        // the callback to change.
        const bool ticked = picture->selected.value() != 1;
        if (onTicked)
            onTicked(picture, ticked);
        return true;
    }
    if (pictureRect(option.rect).contains(at)
        || nameRect(option.rect, SafeFileName::withoutFormatCharacters(picture->file.fileName())).contains(at)) {
        if (onOpened)
            onOpened(index.row());
        return true;
    }
    return false;
}
