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
    m_points = m_undoStack.isEmpty() ? QList<Point>() : m_undoStack.last();
    Q_EMIT pointsReset();
}
