/*
 * Builds the editor's buttons, icons and slider labels as EditorPaintedButton objects, each given
 * a fixed size and a function that paints it. Colours and sizes come from the class constants and
 * size getters, so a subclass that overrides a getter also changes the widgets built here. The
 * widgets are created without a parent, so the caller has to place or delete them.
 */
#include "widgets/imageEditor/DefaultImageEditorDelegate.h"

#include "widgets/imageEditor/DashBorder.h"
#include "widgets/imageEditor/EditorIcons.h"
#include "widgets/imageEditor/EditorPaintedButton.h"

#include <QPainter>

namespace {
// Sizes are in pixels, not points, so the words keep fitting their fixed boxes whatever the
// screen's logical resolution.
QFont pixelFont(int pixelSize)
{
    QFont font;
    font.setPixelSize(pixelSize);
    return font;
}
} // namespace

EditorPaintedButton* DefaultImageEditorDelegate::buildDoneWidget() const
{
    auto* button = new EditorPaintedButton(doneSize(), [](QPainter& painter, const QRect& box) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(accent));
        painter.drawRoundedRect(QRectF(box), 6, 6);
        painter.setPen(Qt::white);
        painter.setFont(pixelFont(15));
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("完成"));
    });
    button->setObjectName(QStringLiteral("doneButton"));
    // The visible word is the one painted above; this text is set separately, so a change of
    // wording has to be made in both places.
    button->setText(QStringLiteral("完成"));
    return button;
}

QWidget* DefaultImageEditorDelegate::buildOperateWidget(OperateType tool, bool selected) const
{
    // The colour is fixed when the icon is built. Marking or unmarking a tool therefore needs a
    // new widget, not a repaint.
    const QColor color = QColor::fromRgba(selected ? accent : idleIcon);
    const int size = toolIconSize();
    auto* icon = new EditorPaintedButton(QSize(size, size), [tool, color](QPainter& painter, const QRect& box) {
        EditorIcons::paintTool(painter, QRectF(box), tool, color);
    });
    // Clicks pass through to the widget beneath, so the icon never handles a tap itself.
    icon->setAttribute(Qt::WA_TransparentForMouseEvents);
    return icon;
}

EditorPaintedButton* DefaultImageEditorDelegate::buildUndoWidget() const
{
    const int size = undoIconSize();
    auto* button = new EditorPaintedButton(QSize(size, size), [](QPainter& painter, const QRect& box) {
        EditorIcons::paintUndo(painter, QRectF(box), QColor::fromRgba(grey));
    });
    button->setObjectName(QStringLiteral("undoButton"));
    return button;
}

EditorPaintedButton* DefaultImageEditorDelegate::buildBackWidget() const
{
    const int size = backIconSize();
    // The tap target is larger than the arrow, as the bar is 44 high.
    auto* button = new EditorPaintedButton(QSize(44, 44), [size](QPainter& painter, const QRect& box) {
        QRectF icon(0, 0, size, size);
        // Centring the 22 pixel arrow in the 44 pixel button leaves 11 on each side.
        icon.moveCenter(QRectF(box).center());
        EditorIcons::paintBack(painter, icon, QColor::fromRgba(grey));
    });
    button->setObjectName(QStringLiteral("backButton"));
    return button;
}

EditorPaintedButton* DefaultImageEditorDelegate::resetWidget() const
{
    auto* button = new EditorPaintedButton(QSize(56, 44), [](QPainter& painter, const QRect& box) {
        // The bar is see-through over the picture, which may be white or
        // dark: white words on a dark pill read on either.
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 150));
        // From 56 × 44 this leaves a pill of 52 × 28. The radius is half its height, 14, which
        // makes both ends half circles.
        const QRectF pill = QRectF(box).adjusted(2, 8, -2, -8);
        painter.drawRoundedRect(pill, pill.height() / 2, pill.height() / 2);
        painter.setPen(Qt::white);
        painter.setFont(pixelFont(16));
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("重置"));
    });
    button->setObjectName(QStringLiteral("resetButton"));
    button->setText(QStringLiteral("重置"));
    return button;
}

EditorPaintedButton* DefaultImageEditorDelegate::boldTagWidget() const
{
    auto* button = new EditorPaintedButton(QSize(40, 36), [](QPainter& painter, const QRect& box) {
        QFont font = pixelFont(15);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("加粗"));
    });
    button->setObjectName(QStringLiteral("boldButton"));
    button->setText(QStringLiteral("加粗"));
    return button;
}

namespace {
// Uses a painted button as a plain label: it lets the mouse through and shows the ordinary arrow
// cursor. The text is captured by value because painting happens long after this call has
// returned.
QWidget* sliderLabel(const QString& text)
{
    auto* label = new EditorPaintedButton(QSize(28, 36), [text](QPainter& painter, const QRect& box) {
        painter.setFont(pixelFont(13));
        painter.setPen(QColor(255, 255, 255, 128));
        painter.drawText(box, Qt::AlignCenter, text);
    });
    label->setText(text);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setCursor(Qt::ArrowCursor);
    return label;
}
} // namespace

QWidget* DefaultImageEditorDelegate::sliderLeftWidget() const { return sliderLabel(QStringLiteral("缩小")); }

QWidget* DefaultImageEditorDelegate::sliderRightWidget() const { return sliderLabel(QStringLiteral("放大")); }

void DefaultImageEditorDelegate::textSelectedBorder(QPainter& painter, const QRectF& box) const
{
    DashBorder::paint(painter, box);
}
