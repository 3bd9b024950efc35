/*
 * Fixes the colours and sizes of the standard look; the builder methods read them, so a change
 * here reaches each widget that uses them.
 */
#pragma once

#include "app_export.h"
#include "widgets/imageEditor/ImageEditorDelegate.h"

#include <QRgb>

// The editor's standard look: a blue "完成", grey icons that turn blue when
// their tool is marked.
class APP_EXPORT DefaultImageEditorDelegate : public ImageEditorDelegate {
public:
    // Colours are written as alpha, red, green, blue. The leading FF makes them opaque, and
    // QColor::fromRgba is needed to keep that alpha.
    static constexpr QRgb accent = 0xFF7E91FA;
    static constexpr QRgb idleIcon = 0xFFBBBBBB;
    static constexpr QRgb grey = 0xFF7F7F7F;

    QSize doneSize() const override { return { 54, 32 }; }
    int toolIconSize() const override { return 24; }
    int undoIconSize() const override { return 20; }
    // The size of the arrow alone; the button around it is 44 × 44.
    int backIconSize() const override { return 22; }

    EditorPaintedButton* buildDoneWidget() const override;
    QWidget* buildOperateWidget(OperateType tool, bool selected) const override;
    EditorPaintedButton* buildUndoWidget() const override;
    EditorPaintedButton* buildBackWidget() const override;
    EditorPaintedButton* resetWidget() const override;
    EditorPaintedButton* boldTagWidget() const override;
    QWidget* sliderLeftWidget() const override;
    QWidget* sliderRightWidget() const override;
    SliderTheme sliderThemeData() const override { return {}; }
    void textSelectedBorder(QPainter& painter, const QRectF& box) const override;
};
