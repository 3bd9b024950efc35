#include "widgets/overlay/ModalBarrier.h"

#include "widgets/overlay/DialogOutcome.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

namespace {
// Open barriers in the order they were laid, newest last.
QList<QPointer<ModalBarrier>>& openBarriers()
{
    static QList<QPointer<ModalBarrier>> barriers;
    return barriers;
}

bool isKeyEvent(QEvent::Type type)
{
    return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
}
} // namespace

ModalBarrier::ModalBarrier(QWidget* host, QWidget* dialog, bool dismissible, DialogOutcome* outcome)
    : QWidget(host)
    , m_dialog(dialog)
    , m_dismissible(dismissible)
    , m_outcome(outcome)
    , m_previousFocus(QApplication::focusWidget())
{
    setObjectName(QStringLiteral("modalBarrier"));
    setFocusPolicy(Qt::StrongFocus);
    dialog->setParent(this);
    host->installEventFilter(this);
    qApp->installEventFilter(this);
    openBarriers().removeIf([](const QPointer<ModalBarrier>& barrier) { return !barrier; });
    openBarriers().append(this);
    place();
    show();
    raise();
    // The barrier itself takes the first focus, so that a stray Space or Enter
    // presses nothing; Tab leads into the dialog.
    setFocus(Qt::OtherFocusReason);
}

ModalBarrier::~ModalBarrier()
{
    openBarriers().removeAll(this);
    // Torn down with its window: the waiting routine still gets its answer.
    if (!m_finished && m_outcome)
        m_outcome->deliverLater(DialogOutcome::Nothing);
}

void ModalBarrier::finish(int result)
{
    if (m_finished)
        return;
    m_finished = true;
    openBarriers().removeAll(this);
    qApp->removeEventFilter(this);
    if (m_outcome)
        m_outcome->deliverLater(result);
    const bool hadFocus = isAncestorOf(QApplication::focusWidget()) || hasFocus();
    hide();
    if (hadFocus && m_previousFocus && m_previousFocus->isVisible() && m_previousFocus->window() == window())
        m_previousFocus->setFocus(Qt::OtherFocusReason);
    deleteLater();
}

bool ModalBarrier::isTopmost() const
{
    for (qsizetype i = openBarriers().size() - 1; i >= 0; --i) {
        const ModalBarrier* barrier = openBarriers().at(i);
        if (barrier && barrier->isVisible() && barrier->window() == window())
            return barrier == this;
    }
    return false;
}

bool ModalBarrier::holds(const QWidget* widget) const { return widget == this || isAncestorOf(widget); }

bool ModalBarrier::event(QEvent* event)
{
    // Every key that reaches the barrier is its own: shortcuts of the page
    // below must not fire while the dialog is open.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool ModalBarrier::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    if (m_finished || !watched->isWidgetType() || !isTopmost())
        return QWidget::eventFilter(watched, event);
    auto* widget = static_cast<QWidget*>(watched);
    // Widgets of other windows, of the dialog, and the views the barrier lies
    // in (keys the dialog left unused travel up through them) go their way.
    if (widget->window() != window() || holds(widget) || widget->isAncestorOf(this))
        return QWidget::eventFilter(watched, event);
    // A widget of the page below in this window.
    if (isKeyEvent(event->type())) {
        setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (event->type() == QEvent::FocusIn) {
        QMetaObject::invokeMethod(
            this,
            [self = QPointer<ModalBarrier>(this)] {
                if (self && !self->m_finished && !self->holds(QApplication::focusWidget()))
                    self->setFocus(Qt::OtherFocusReason);
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

QList<QWidget*> ModalBarrier::focusables() const
{
    QList<QWidget*> found;
    const auto take = [this, &found](QWidget* w) {
        if (w != this && isAncestorOf(w) && w->isVisibleTo(this) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)
            && !found.contains(w))
            found.append(w);
    };
    // The focus chain gives the order Tab would take. It is walked from the
    // dialog: one made on its own keeps its chain when laid in here.
    take(m_dialog);
    for (QWidget* w = m_dialog->nextInFocusChain(); w && w != m_dialog; w = w->nextInFocusChain())
        take(w);
    return found;
}

bool ModalBarrier::focusNextPrevChild(bool next)
{
    const QList<QWidget*> candidates = focusables();
    if (candidates.isEmpty()) {
        setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    const qsizetype at = candidates.indexOf(QApplication::focusWidget());
    qsizetype target;
    if (at < 0)
        target = next ? 0 : candidates.size() - 1;
    else
        target = (at + (next ? 1 : candidates.size() - 1)) % candidates.size();
    candidates.at(target)->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void ModalBarrier::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    m_pressedBeside = m_dismissible && !m_dialog->geometry().contains(event->position().toPoint());
}

void ModalBarrier::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    m_pressedBeside = false;
}

void ModalBarrier::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (std::exchange(m_pressedBeside, false))
        dismissByUser();
}

void ModalBarrier::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    if (m_dismissible && event->key() == Qt::Key_Escape)
        dismissByUser();
}

void ModalBarrier::dismissByUser()
{
    QCloseEvent close;
    QCoreApplication::sendEvent(m_dialog, &close);
    if (close.isAccepted())
        finish(DialogOutcome::Nothing);
}

void ModalBarrier::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor scrim = palette().color(QPalette::Shadow);
    scrim.setAlpha(138);
    painter.fillRect(rect(), scrim);
}

void ModalBarrier::place()
{
    if (QWidget* host = parentWidget())
        setGeometry(host->rect());
    m_dialog->adjustSize();
    QRect area = m_dialog->geometry();
    area.setSize(m_dialog->size().boundedTo(size() - QSize(32, 32)));
    area.moveCenter(rect().center());
    m_dialog->setGeometry(area);
}
