/*
 * Draws short texts on rounded boxes filled with a left-to-right gradient, as widgets or straight
 * onto another view's painter. `sizeFor` and `paint` work from their arguments alone, and the
 * widget paints itself through the same `paint`, so both uses look alike. The two labels differ
 * only in the colours they hand over, which their `look` functions also give to callers that paint
 * without a widget.
 */
#include "platform/views/GradientTag.h"

#include "platform/chat/kit/ChatTheme.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace kolvane::views {

namespace {
constexpr int PadX = 8;
constexpr int PadY = 4;
constexpr int Corner = 4;
// The gold of recommended pictures and life photos: no theme role carries it.
const QColor GoldFrom(0xFF, 0xD2, 0x2E);
const QColor GoldTo(0xFF, 0xE3, 0x52);
const QColor GoldText(0x85, 0x56, 0x01);

// Both measuring and painting take their font from here; a change made in only one of them would
// let the text outgrow its box.
QFont tagFont(QFont f, int size)
{
    f.setPixelSize(size);
    f.setWeight(QFont::Normal);
    return f;
}
} // namespace

GradientTag::GradientTag(
    const QString& text, int fontSize, const QColor& from, const QColor& to, const QColor& textColor, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_from(from)
    , m_to(to)
    , m_textColor(textColor)
{
    setFont(tagFont(font(), fontSize));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize GradientTag::sizeHint() const
{
    // `font()` already went through `tagFont` in the constructor. A text 40 px wide in a font 12
    // px high gives 56x20.
    const QFontMetrics fm(font());
    return QSize(fm.horizontalAdvance(m_text) + 2 * PadX, fm.height() + 2 * PadY);
}

QSize GradientTag::sizeFor(const QFont& base, const QString& text, int fontSize)
{
    const QFontMetrics fm(tagFont(base, fontSize));
    return QSize(fm.horizontalAdvance(text) + 2 * PadX, fm.height() + 2 * PadY);
}

void GradientTag::paint(
    QPainter* painter, const QRect& box, const QFont& base, const QString& text, int fontSize, const Look& look)
{
    // The painter belongs to the caller, so its font, pen and hints are put back at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // `QRect::right()` is the last pixel inside: a box 56 px wide from 0 has right 55, and the
    // gradient runs from 0 to 56.
    QLinearGradient fill(box.left(), 0, box.right() + 1, 0);
    fill.setColorAt(0, look.from);
    fill.setColorAt(1, look.to);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(box), Corner, Corner);
    painter->fillPath(shape, fill);
    painter->setFont(tagFont(base, fontSize));
    painter->setPen(look.text);
    painter->drawText(box.adjusted(PadX, PadY, -PadX, -PadY), Qt::AlignCenter | Qt::TextSingleLine, text);
    painter->restore();
}

void GradientTag::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Relies on the font being sized in pixels, as the constructor does; `pixelSize()` is -1 for
    // one sized in points.
    paint(&p, rect(), font(), m_text, font().pixelSize(), Look { m_from, m_to, m_textColor });
}

GoldenLabel::GoldenLabel(const QString& text, int fontSize, QWidget* parent)
    : GradientTag(text, fontSize, GoldFrom, GoldTo, GoldText, parent)
{
}

// Sets the alpha outright, replacing whatever the colour had: 200 of 255 lets a little of the
// background through at the right end.
static QColor fadedTo200(QColor c)
{
    c.setAlpha(200);
    return c;
}

SimpleLabel::SimpleLabel(const QString& text, int fontSize, const QColor& color, QWidget* parent)
    : GradientTag(text, fontSize, color, fadedTo200(color), kolvane::chat::ChatTheme::defaultTheme().whiteColor, parent)
{
}

QColor SimpleLabel::defaultColor() { return QColor(0x7E, 0x91, 0xFA); }

GradientTag::Look GoldenLabel::look() { return Look { GoldFrom, GoldTo, GoldText }; }

// Must give the same three colours as the constructor above, or painted tags and widgets would
// differ.
GradientTag::Look SimpleLabel::look(const QColor& color)
{
    return Look { color, fadedTo200(color), kolvane::chat::ChatTheme::defaultTheme().whiteColor };
}

} // namespace kolvane::views
