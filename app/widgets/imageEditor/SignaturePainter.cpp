/*
 * Groups a flat list of points into strokes by pointer id and draws them as lines or dots. A full
 * repaint goes through shapesOf(), while live drawing uses paintStrokeEnd(), which builds shapes
 * for the newest part of one stroke only; both end in paintShapes() and so share pen and brush.
 * damageOf() gives the area to repaint round a set of samples.
 */
#include "widgets/imageEditor/SignaturePainter.h"

#include "widgets/imageEditor/SignatureController.h"

#include <QHash>
#include <QPainter>

#include <algorithm>

SignaturePainter::Shapes SignaturePainter::shapesOf(const QList<Point>& points)
{
    // Strokes in the order their ids first occur; samples keep their order.
    QList<int> order;
    // A QHash has no order of its own, so the ids are also listed in order; later strokes are thus
    // drawn over earlier ones of their kind.
    QHash<int, QList<QPointF>> groups;
    for (const Point& point : points) {
        auto found = groups.find(point.pointerId);
        if (found == groups.end()) {
            order.append(point.pointerId);
            found = groups.insert(point.pointerId, {});
        }
        found->append(point.offset);
    }
    Shapes shapes;
    for (int id : order) {
        const QList<QPointF>& group = groups[id];
        if (group.size() > 3) {
            shapes.lines.moveTo(group.first());
            for (const QPointF& offset : group)
                shapes.lines.lineTo(offset);
        } else {
            // A group is created together with its first sample, so it is never empty here.
            shapes.dots.append(group.first());
        }
    }
    return shapes;
}

void SignaturePainter::paint(QPainter& painter, const SignatureController& controller)
{
    paint(painter, controller.points(), controller.penColor());
}

namespace {
void paintShapes(QPainter& painter, const SignaturePainter::Shapes& shapes, const QColor& color)
{
    // Pen, brush and render hint are put back by restore(), so the caller's painter comes out as
    // it went in.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // drawEllipse() takes radii, so a dot is 10 across, twice the width of a line.
    for (const QPointF& dot : shapes.dots)
        painter.drawEllipse(dot, SignatureController::strokeWidth, SignatureController::strokeWidth);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, SignatureController::strokeWidth, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    painter.drawPath(shapes.lines);
    painter.restore();
}
} // namespace

void SignaturePainter::paint(QPainter& painter, const QList<Point>& points, const QColor& color)
{
    if (points.isEmpty())
        return;
    paintShapes(painter, shapesOf(points), color);
}

void SignaturePainter::paintStrokeEnd(QPainter& painter, const QList<QPointF>& samples, const QColor& color)
{
    Shapes shapes;
    if (samples.isEmpty())
        return;
    // The same limit as in shapesOf(): a live stroke must turn from dot to line at the same sample
    // as in a full repaint, or the two would differ.
    if (samples.size() <= 3) {
        shapes.dots.append(samples.first());
    } else {
        // The segment before the newest one is stroked again, so that the
        // join between them is mitred as in a stroke painted whole.
        const qsizetype from = samples.size() == 4 ? 0 : samples.size() - 3;
        // With 4 samples the line starts at 0, because no segment has been drawn yet. With 10 it
        // starts at 7, so samples 7, 8 and 9 give the last two segments and the join at 8.
        shapes.lines.moveTo(samples[from]);
        for (qsizetype i = from + 1; i < samples.size(); ++i)
            shapes.lines.lineTo(samples[i]);
    }
    paintShapes(painter, shapes, color);
}

QRectF SignaturePainter::damageOf(const QList<QPointF>& samples)
{
    if (samples.isEmpty())
        return {};
    // A mitre join may reach past the line by the pen's mitre limit (2 pen
    // widths in Qt); a dot reaches its radius.
    const qreal margin = SignatureController::strokeWidth * 3 + 2;
    qreal left = samples.first().x(), right = left, top = samples.first().y(), bottom = top;
    for (const QPointF& sample : samples) {
        left = std::min(left, sample.x());
        right = std::max(right, sample.x());
        top = std::min(top, sample.y());
        bottom = std::max(bottom, sample.y());
    }
    // The margin is 5 * 3 + 2 = 17, so a single sample at (100, 50) gives a square of side 34 from
    // (83, 33), never an empty rectangle.
    return QRectF(QPointF(left, top), QPointF(right, bottom)).adjusted(-margin, -margin, margin, margin);
}
