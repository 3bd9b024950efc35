/*
 * Draws the editor's icons as vector paths, so they stay sharp at any size. Each paint function
 * puts a Grid on the painter, which maps 24 × 24 units onto the target box, then strokes or fills
 * its path in those units. The Grid's destructor gives the painter back as it was.
 */
#include "widgets/imageEditor/EditorIcons.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// Icons are designed on a 24-unit grid and scaled into their box.
class Grid {
public:
    // Pen widths scale with the box as well: a width of 2 is about 1.7 pixels in a 20 pixel icon.
    // A box that is not square stretches the icon.
    Grid(QPainter& painter, const QRectF& box)
        : m_painter(painter)
    {
        m_painter.save();
        m_painter.setRenderHint(QPainter::Antialiasing);
        m_painter.translate(box.topLeft());
        m_painter.scale(box.width() / 24.0, box.height() / 24.0);
    }
    ~Grid() { m_painter.restore(); }
    // A copy would restore the painter a second time and undo a state saved by the caller.
    Grid(const Grid&) = delete;
    Grid& operator=(const Grid&) = delete;

    void stroke(const QPainterPath& path, const QColor& color, qreal width = 2)
    {
        m_painter.setBrush(Qt::NoBrush);
        m_painter.setPen(QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        m_painter.drawPath(path);
    }
    void fill(const QPainterPath& path, const QColor& color)
    {
        m_painter.setPen(Qt::NoPen);
        m_painter.setBrush(color);
        m_painter.drawPath(path);
    }

private:
    QPainter& m_painter;
};

QPainterPath brushPath()
{
    // A pencil lying from bottom-left to top-right.
    QPainterPath path;
    path.moveTo(4, 20);
    path.lineTo(5, 15);
    path.lineTo(15.5, 4.5);
    path.lineTo(19.5, 8.5);
    path.lineTo(9, 19);
    path.closeSubpath();
    // A separate line across the shaft, near its upper end.
    path.moveTo(13, 7);
    path.lineTo(17, 11);
    return path;
}

QPainterPath notesPath()
{
    // A sheet with three lines of text.
    QPainterPath path;
    path.addRoundedRect(QRectF(4, 3, 16, 18), 2, 2);
    path.moveTo(8, 8);
    path.lineTo(16, 8);
    path.moveTo(8, 12);
    path.lineTo(16, 12);
    path.moveTo(8, 16);
    path.lineTo(13, 16);
    return path;
}

QPainterPath rotatePath()
{
    // Three quarters of a circle, open at the top right, with an arrow head
    // pointing clockwise.
    QPainterPath path;
    // Moves to the start of the arc first; arcTo alone would draw a line to it from the origin.
    // Angles run counter-clockwise from three o'clock, so the arc goes from 60 to 330 degrees and
    // leaves a quarter open.
    path.arcMoveTo(QRectF(4, 4, 16, 16), 60);
    path.arcTo(QRectF(4, 4, 16, 16), 60, 270);
    path.moveTo(19.5, 3.5);
    path.lineTo(16.5, 6.5);
    path.lineTo(20.5, 8.5);
    return path;
}
} // namespace

void EditorIcons::paintTool(QPainter& painter, const QRectF& box, OperateType tool, const QColor& color)
{
    Grid grid(painter, box);
    switch (tool) {
    case OperateType::brush:
        grid.stroke(brushPath(), color);
        break;
    case OperateType::text:
        grid.stroke(notesPath(), color);
        break;
    case OperateType::rotated:
        grid.stroke(rotatePath(), color);
        break;
    // No tool means no icon: the box stays empty.
    case OperateType::non:
        break;
    }
}

void EditorIcons::paintUndo(QPainter& painter, const QRectF& box, const QColor& color)
{
    Grid grid(painter, box);
    QPainterPath path;
    path.moveTo(9, 5);
    path.lineTo(4, 10);
    path.lineTo(9, 15);
    path.moveTo(4, 10);
    path.lineTo(14, 10);
    // Two mirrored curves form the bend, from (14, 10) out to (20, 15) and back to (14, 20).
    path.cubicTo(18, 10, 20, 12.5, 20, 15);
    path.cubicTo(20, 17.5, 18, 20, 14, 20);
    path.lineTo(9, 20);
    grid.stroke(path, color);
}

void EditorIcons::paintBack(QPainter& painter, const QRectF& box, const QColor& color)
{
    Grid grid(painter, box);
    QPainterPath path;
    path.moveTo(15, 4);
    path.lineTo(7, 12);
    path.lineTo(15, 20);
    grid.stroke(path, color, 2.4);
}

void EditorIcons::paintDelete(QPainter& painter, const QRectF& box, const QColor& color)
{
    Grid grid(painter, box);
    QPainterPath can;
    // The bin narrows from 12 units at the top to 10 at the bottom.
    can.moveTo(6, 7);
    can.lineTo(7, 21);
    can.lineTo(17, 21);
    can.lineTo(18, 7);
    can.closeSubpath();
    grid.fill(can, color);
    QPainterPath lid;
    // The lid's line at 5 is 2 thick and ends at 6, which leaves a gap of one unit above the bin.
    lid.moveTo(4, 5);
    lid.lineTo(20, 5);
    lid.moveTo(10, 3);
    lid.lineTo(14, 3);
    grid.stroke(lid, color);
}
