/*
 * Lays a child widget over a window and filters the whole application's events to learn when to
 * close. The constructor wraps the content and starts filtering, then showAt places, shows and
 * raises the card. Hiding it ends in hideEvent, which emits closed and schedules deletion, so one
 * instance serves one showing.
 */
#include "platform/chat/kit/ChatPopover.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace kolvane::chat {

ChatPopover::ChatPopover(QWidget* window, QWidget* content)
    : QFrame(window ? window->window() : nullptr)
    , m_content(content)
{
    setObjectName(QStringLiteral("chatPopover"));
    setProperty("kind", QStringLiteral("card"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(6, 6, 6, 6);
    // The content now belongs to the pop-over and is destroyed with it.
    content->setParent(this);
    column->addWidget(content);
    // An explicit hide keeps the card from appearing together with its parent window.
    hide();
    qApp->installEventFilter(this);
}

ChatPopover::~ChatPopover() { qApp->removeEventFilter(this); }

QRect ChatPopover::placement(
    const QPoint& point, Edge edge, Side side, int distance, const QSize& size, const QSize& window)
{
    // Example: the right edge at x 300 with width 200 gives x 100. Below y 50 at distance 8 gives
    // 58, and a height of 60 in a window 100 high pulls that up to 40.
    int x = edge == Edge::Left ? point.x() : point.x() - size.width();
    int y = side == Side::Below ? point.y() + distance : point.y() - distance - size.height();
    // Inside the window, the top-left corner winning where the pop-over is the larger.
    x = std::max(0, std::min(x, window.width() - size.width()));
    y = std::max(0, std::min(y, window.height() - size.height()));
    return QRect(QPoint(x, y), size);
}

void ChatPopover::showAt(const QPoint& point, Edge edge, Side side, int distance)
{
    QWidget* window = parentWidget();
    adjustSize();
    const QSize size = sizeHint().expandedTo(minimumSizeHint());
    setGeometry(placement(point, edge, side, distance, size, window ? window->size() : size));
    show();
    raise();
}

void ChatPopover::ignorePressesOn(QWidget* widget) { m_ignored.append(widget); }

bool ChatPopover::isIgnored(QObject* object) const
{
    for (const QPointer<QWidget>& ignored : m_ignored) {
        // Walks up the parents, so a press on a child of an ignored widget counts too.
        for (QObject* o = object; o; o = o->parent()) {
            if (ignored && o == ignored.data())
                return true;
        }
    }
    return false;
}

bool ChatPopover::eventFilter(QObject* watched, QEvent* event)
{
    if (!isVisible())
        return false;
    // Qt also delivers presses to the native window object, which does not descend from this card.
    // Without the widget test, a press inside would close it.
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        bool inside = false;
        for (QObject* o = watched; o; o = o->parent())
            inside = inside || o == this;
        if (!inside && !isIgnored(watched))
            close();
    } else if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        close();
    }
    // The event goes on, so the press that closes the card still reaches its target.
    return false;
}

void ChatPopover::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
    Q_EMIT closed();
    // Deferred, because the object is still handling its own event.
    deleteLater();
}

} // namespace kolvane::chat
