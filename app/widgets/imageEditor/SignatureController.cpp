/*
 * Holds the points drawn so far and a stack of full copies of them, so that undo swaps in an
 * earlier list.
 */
#include "widgets/imageEditor/SignatureController.h"

SignatureController::SignatureController(QColor penColor, QObject* parent)
    : QObject(parent)
    , m_penColor(penColor)
{
}

void SignatureController::addPoint(const Point& point)
{
    m_points.append(point);
    Q_EMIT pointAdded(point);
}

void SignatureController::pushCurrentStateToUndoStack() { m_undoStack.append(m_points); }

void SignatureController::undo()
{
    if (m_undoStack.isEmpty())
        return;
    m_undoStack.removeLast();
    // The top snapshot is the drawing as the last stroke left it, so the one below is the state to
    // return to: with snapshots of 4 and 9 points, the first undo brings back 4 points and the
    // second none.
    m_points = m_undoStack.isEmpty() ? QList<Point>() : m_undoStack.last();
    Q_EMIT pointsReset();
}

void SignatureController::remap(const QTransform& move)
{
    const auto mapAll = [&move](QList<Point>& points) {
        for (Point& point : points)
            point.offset = move.map(point.offset);
    };
    mapAll(m_points);
    // Snapshots are mapped too, or a later undo would bring points back at their old places.
    for (QList<Point>& snapshot : m_undoStack)
        mapAll(snapshot);
    Q_EMIT pointsReset();
}
