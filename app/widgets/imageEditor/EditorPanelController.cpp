/*
 * Holds the editor's panel state and decides whether a dragged caption is dropped on the delete
 * card. A drag runs moveText, then pointerMoving for each position, then releaseText, or doIdle to
 * end it without deleting. Setters for the tool and the colours signal only real changes, while
 * the panel setters signal on every call.
 */
#include "widgets/imageEditor/EditorPanelController.h"

EditorPanelController::EditorPanelController(std::function<qreal()> windowHeight, qreal bottomInset, QObject* parent)
    : QObject(parent)
    , m_windowHeight(std::move(windowHeight))
    , m_bottomInset(bottomInset)
{
}

QRectF EditorPanelController::trashCanRect() const
{
    // At height 800 and inset 0 the top is 800 - 80 - 77 = 643, so the card ends at 720, 80 above
    // the edge.
    const qreal height = m_windowHeight ? m_windowHeight() : 0;
    const QPointF offset = trashCanOffset();
    return QRectF(QPointF(offset.x(), height - offset.y() - trashCanSize.height()), trashCanSize);
}

void EditorPanelController::switchOperateType(OperateType type)
{
    if (m_operateType == type)
        return;
    m_operateType = type;
    Q_EMIT operateTypeChanged();
}

void EditorPanelController::cancelOperateType() { switchOperateType(OperateType::non); }

void EditorPanelController::selectColor(QColor color)
{
    const QRgb value = color.rgba();
    if (m_colorSelected == value)
        return;
    m_colorSelected = value;
    Q_EMIT colorSelectedChanged();
}

void EditorPanelController::hidePanel()
{
    m_topBarVisible = false;
    m_bottomBarVisible = false;
    m_trashCanVisible = true;
    Q_EMIT panelsChanged();
}

void EditorPanelController::showPanel()
{
    m_topBarVisible = true;
    m_bottomBarVisible = true;
    m_trashCanVisible = false;
    Q_EMIT panelsChanged();
}

void EditorPanelController::switchTrashCan(bool visible)
{
    m_trashCanVisible = visible;
    Q_EMIT panelsChanged();
}

void EditorPanelController::switchTrashCanColor(bool hot)
{
    const QRgb color = hot ? trashCanHot : trashCanIdle;
    if (m_trashCanColor == color)
        return;
    m_trashCanColor = color;
    Q_EMIT trashCanColorChanged();
}

void EditorPanelController::moveText(QObject* caption)
{
    // The caption is kept as a plain pointer, so it must live until doIdle clears it.
    m_movingStuff = MoveStuff::text;
    m_movingText = caption;
}

void EditorPanelController::pointerMoving(QPointF position)
{
    m_lastPointer = position;
    if (m_movingStuff == MoveStuff::text && m_movingText)
        switchTrashCanColor(isThrowText(position, sizeOf(m_movingText)));
}

bool EditorPanelController::isThrowText(QPointF pointer, std::optional<QSizeF> captionSize) const
{
    // For a card starting at x = 400, a caption 100 wide misses with the pointer at x = 350, since
    // its right edge only touches, and can hit from 351.
    const QSizeF size = captionSize.value_or(QSizeF(1, 1));
    const QRectF caption(pointer - QPointF(size.width() / 2, size.height() / 2), size);
    const QRectF card = trashCanRect();
    return caption.left() < card.right() && caption.right() > card.left() && caption.top() < card.bottom()
        && caption.bottom() > card.top();
}

void EditorPanelController::releaseText(QObject* caption, const std::function<void()>& deleteAction)
{
    // The test uses the last position given to pointerMoving; without one, (0, 0) stands in. The
    // action runs before doIdle, so the drag state is still set during it.
    if (isThrowText(m_lastPointer.value_or(QPointF(0, 0)), sizeOf(caption)) && deleteAction)
        deleteAction();
    doIdle();
}

void EditorPanelController::doIdle()
{
    m_movingText = nullptr;
    m_lastPointer.reset();
    m_movingStuff = MoveStuff::non;
    switchTrashCanColor(false);
}

std::optional<QSizeF> EditorPanelController::sizeOf(QObject* caption) const
{
    if (!caption || !m_captionSize)
        return std::nullopt;
    return m_captionSize(caption);
}
