/*
 * Turns presses, moves and releases into points for the controller, tagging the points of one
 * stroke with the number drawn at its press. That number, m_activePointer, also tells that a
 * stroke is running: press() sets it, move() needs it, and release() or cancel() takes one
 * snapshot for undo and clears it.
 */
#include "widgets/imageEditor/Signature.h"

#include "widgets/imageEditor/SignatureController.h"

Signature::Signature(SignatureController* controller, std::function<int()> nextPointerId, QObject* parent)
    : QObject(parent)
    , m_controller(controller)
    , m_nextPointerId(std::move(nextPointerId))
{
}

void Signature::press(QPointF position, Qt::MouseButton button)
{
    if (m_activePointer)
        return;
    m_activePointer = m_nextPointerId();
    m_activeButton = button;
    add(position);
}

void Signature::move(QPointF position)
{
    if (m_activePointer)
        add(position);
}

void Signature::release(QPointF position, Qt::MouseButton button)
{
    if (!m_activePointer || button != m_activeButton)
        return;
    // Added before the snapshot, so that the snapshot holds the stroke's last point.
    add(position);
    if (m_controller)
        m_controller->pushCurrentStateToUndoStack();
    m_activePointer.reset();
    m_activeButton = Qt::NoButton;
}

void Signature::cancel()
{
    if (!m_activePointer)
        return;
    if (m_controller)
        m_controller->pushCurrentStateToUndoStack();
    m_activePointer.reset();
    m_activeButton = Qt::NoButton;
}

void Signature::add(QPointF position)
{
    // Needs a running stroke, as m_activePointer is read without a check.
    if (m_controller)
        m_controller->addPoint(Point { position, *m_activePointer });
}
