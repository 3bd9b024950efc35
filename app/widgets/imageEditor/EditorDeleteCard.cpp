/*
 * Paints the delete area from the panel controller's state and keeps none of its own: a colour
 * change there triggers a repaint, which asks for the text again.
 */
#include "widgets/imageEditor/EditorDeleteCard.h"

#include "widgets/imageEditor/EditorIcons.h"
#include "widgets/imageEditor/EditorPanelController.h"

#include <QPainter>

EditorDeleteCard::EditorDeleteCard(EditorPanelController* controller, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
{
    setObjectName(QStringLiteral("deleteCard"));
    setFixedSize(EditorPanelController::trashCanSize.toSize());
    // The card lies in the way of the drag, so mouse events pass through it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(controller, &EditorPanelController::trashCanColorChanged, this, qOverload<>(&QWidget::update));
}

QString EditorDeleteCard::text() const
{
    // The colour serves as the state: any colour but the idle one gives the release wording.
    return m_controller->trashCanColor() == EditorPanelController::trashCanIdle ? QStringLiteral("移动到此处删除")
                                                                                : QStringLiteral("释放后删除");
}

void EditorDeleteCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    const QColor red = QColor::fromRgba(EditorPanelController::trashCanHot);
    // The bin covers 12 to 44 from the top and the words start at 48.
    QRectF icon(0, 12, 32, 32);
    icon.moveLeft((width() - 32) / 2.0);
    EditorIcons::paintDelete(painter, icon, red);
    QFont font = painter.font();
    font.setPixelSize(12);
    painter.setFont(font);
    painter.setPen(red);
    painter.drawText(QRectF(0, icon.bottom() + 4, width(), 18), Qt::AlignHCenter | Qt::AlignTop, text());
}
