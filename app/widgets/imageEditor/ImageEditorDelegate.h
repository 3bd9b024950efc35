#pragma once

#include "app_export.h"
#include "widgets/imageEditor/OperateType.h"

#include <QSize>

class EditorPaintedButton;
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
};
