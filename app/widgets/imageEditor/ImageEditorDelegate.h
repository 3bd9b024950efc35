#pragma once

#include "app_export.h"
#include "widgets/imageEditor/OperateType.h"

#include <QRectF>
#include <QRgb>
#include <QSize>

class EditorPaintedButton;
class QPainter;
class QWidget;

// The look of the editor's small controls, kept apart from the editor's
// behaviour so that the look can be swapped as a whole.
class APP_EXPORT ImageEditorDelegate {
public:
    virtual ~ImageEditorDelegate() = default;

    virtual QSize doneSize() const = 0;
    virtual int toolIconSize() const = 0;
    virtual int undoIconSize() const = 0;
    virtual int backIconSize() const = 0;

    // "完成".
    virtual EditorPaintedButton* buildDoneWidget() const = 0;
    // The tool's icon, marked or not (not clickable by itself).
    virtual QWidget* buildOperateWidget(OperateType tool, bool selected) const = 0;
    virtual EditorPaintedButton* buildUndoWidget() const = 0;
    virtual EditorPaintedButton* buildBackWidget() const = 0;
    // "重置".
    virtual EditorPaintedButton* resetWidget() const = 0;

    // The caption page's views.
    struct SliderTheme {
        int trackHeight = 2;
        QRgb activeTrack = 0xFFF83112;
        QRgb inactiveTrack = 0x80FFFFFF;
        QRgb thumb = 0xFFFFFFFF;
    };
    // "加粗".
    virtual EditorPaintedButton* boldTagWidget() const = 0;
    // "缩小" and "放大".
    virtual QWidget* sliderLeftWidget() const = 0;
    virtual QWidget* sliderRightWidget() const = 0;
    virtual SliderTheme sliderThemeData() const = 0;
    // The outline of a caption being dragged.
    virtual void textSelectedBorder(QPainter& painter, const QRectF& box) const = 0;
};
