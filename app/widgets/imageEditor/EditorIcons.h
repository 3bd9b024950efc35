#pragma once

#include "app_export.h"
#include "widgets/imageEditor/OperateType.h"

#include <QColor>
#include <QRectF>

class QPainter;

// The editor's icons, drawn with paths in a square box (there is no icon set
// to take them from).
class APP_EXPORT EditorIcons {
public:
    static void paintTool(QPainter& painter, const QRectF& box, OperateType tool, const QColor& color);
    static void paintUndo(QPainter& painter, const QRectF& box, const QColor& color);
    static void paintBack(QPainter& painter, const QRectF& box, const QColor& color);
    static void paintDelete(QPainter& painter, const QRectF& box, const QColor& color);
};
