/*
 * Watches mouse presses on the area, its child and further registered views through one event
 * filter. A right press opens the menu at once, a left press starts a timer that opens it unless a
 * drag or release comes first. Both ways end in open(), which replaces a menu still showing.
 */
#include "platform/views/CustomContextMenuArea.h"
#include "platform/views/MenuPlacement.h"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace kolvane::views {

CustomContextMenuArea::CustomContextMenuArea(
    QWidget* child, MenuBuilder builder, int verticalInset, int menuWidth, QWidget* parent)
    : QWidget(parent)
    , m_child(nullptr)
    , m_builder(std::move(builder))
    , m_inset(verticalInset)
    , m_width(menuWidth)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    setChild(child);
    installEventFilter(this);
    m_longPress = new QTimer(this);
    m_longPress->setSingleShot(true);
    m_longPress->setInterval(LongPressMs);
    connect(m_longPress, &QTimer::timeout, this, [this] { open(m_pressGlobal); });
}

void CustomContextMenuArea::setChild(QWidget* child)
{
    if (!child || child == m_child)
        return;
    // The old child leaves the layout and the filter but is not deleted; it keeps the area as its
    // parent.
    if (m_child) {
        layout()->removeWidget(m_child);
        m_child->removeEventFilter(this);
    }
    m_child = child;
    layout()->addWidget(m_child);
    m_child->installEventFilter(this);
}

void CustomContextMenuArea::watchAlso(QWidget* view)
{
    if (view)
        view->installEventFilter(this);
}

bool CustomContextMenuArea::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            open(mouse->globalPosition().toPoint());
            // The right press is consumed, so the view beneath does not see it. Left presses pass
            // on and keep their normal effect.
            return true;
        }
        if (mouse->button() == Qt::LeftButton) {
            m_pressGlobal = mouse->globalPosition().toPoint();
            m_longPress->start();
        }
        break;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (m_longPress->isActive()
            && (mouse->globalPosition().toPoint() - m_pressGlobal).manhattanLength()
                > QApplication::startDragDistance()) {
            m_longPress->stop(); // a drag, not a press
        }
        break;
    }
    case QEvent::MouseButtonRelease:
        m_longPress->stop();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void CustomContextMenuArea::open(const QPoint& globalPos)
{
    // A right press during a held left press would otherwise be followed by a second menu when the
    // timer fires.
    m_longPress->stop();
    if (m_menu) {
        m_menu->close();
    }
    // Set before the builder runs, so the builder can read openedAt() to choose its entries.
    m_openedAt = globalPos;
    auto* menu = new QMenu(this);
    // The menu deletes itself on closing, and the QPointer m_menu then turns null.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setFixedWidth(m_width);
    menu->setContentsMargins(0, m_inset, 0, m_inset);
    if (m_builder) {
        m_builder(menu);
    }
    m_menu = menu;
    MenuPlacement::popUpAt(menu, this, globalPos);
    emit menuOpened(globalPos);
}

} // namespace kolvane::views
