/*
 * Measures and paints a caption with a text document. layoutSize and paint set up the same margin,
 * font and wrapping, and must stay alike, or the painted lines would break differently from the
 * measured box. Once settleSize has stored a size, box keeps it.
 */
#include "widgets/imageEditor/FloatTextModel.h"

#include "widgets/imageEditor/DashBorder.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>
#include <QTextOption>

#include <algorithm>

FloatTextModel::FloatTextModel(QString text, Style style, qreal left, qreal top, QObject* parent)
    : BaseFloatModel(parent)
    , text(std::move(text))
    , style(style)
{
    // Inherited members cannot go in the initialiser list, and the parameters hide their names.
    this->left = left;
    this->top = top;
}

QFont FloatTextModel::font() const
{
    QFont font;
    // A size below 0.5 rounds to 0, which is no valid pixel size, so 1 is the least.
    font.setPixelSize(qMax(1, qRound(style.fontSize)));
    font.setWeight(QFont::Weight(style.fontWeight));
    return font;
}

QSizeF FloatTextModel::layoutSize() const
{
    QTextDocument document;
    document.setDocumentMargin(0);
    document.setDefaultFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    document.setPlainText(text);
    const qreal inner = maxWidth - 2 * padding;
    document.setTextWidth(inner);
    // An ideal width of 100 gives 108, while 1 gives 9 and is raised to 10.
    const qreal width = std::clamp(document.idealWidth() + 2 * padding, minWidth, maxWidth);
    // Laid out again at the final width, so that the height counts the lines as they will wrap.
    document.setTextWidth(width - 2 * padding);
    return QSizeF(width, document.size().height() + 2 * padding);
}

void FloatTextModel::settleSize()
{
    if (!size)
        size = layoutSize();
}

QRectF FloatTextModel::box() const { return QRectF(QPointF(left, top), size.value_or(layoutSize())); }

void FloatTextModel::paint(
    QPainter& painter, const QString& text, const QFont& font, const QColor& color, const QRectF& box, bool selected)
{
    QTextDocument document;
    document.setDocumentMargin(0);
    document.setDefaultFont(font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document.setDefaultTextOption(option);
    document.setPlainText(text);
    // Keeps the text width positive even when the box is narrower than its padding.
    document.setTextWidth(qMax<qreal>(1, box.width() - 2 * padding));
    painter.save();
    painter.translate(box.topLeft() + QPointF(padding, padding));
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, color);
    document.documentLayout()->draw(&painter, context);
    painter.restore();
    if (selected)
        DashBorder::paint(painter, box);
}
