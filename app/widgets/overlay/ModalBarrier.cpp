#include "widgets/overlay/ModalBarrier.h"

#include "widgets/overlay/DialogOutcome.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

ModalBarrier::ModalBarrier(QWidget* host, QWidget* dialog, bool dismissible, DialogOutcome* outcome)
    : QWidget(host)
    , m_dialog(dialog)
    , m_dismissible(dismissible)
    , m_outcome(outcome)
{
    setObjectName(QStringLiteral("modalBarrier"));
    setFocusPolicy(Qt::StrongFocus);
    dialog->setParent(this);
    host->installEventFilter(this);
    place();
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
}

ModalBarrier::~ModalBarrier()
{
    // Torn down with its window: the waiting routine still gets its answer.
    if (!m_finished && m_outcome)
        m_outcome->deliverLater(DialogOutcome::Nothing);
}

void ModalBarrier::finish(int result)
{
    if (m_finished)
        return;
    m_finished = true;
    if (m_outcome)
        m_outcome->deliverLater(result);
    hide();
    deleteLater();
}

bool ModalBarrier::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void ModalBarrier::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (m_dismissible && !m_dialog->geometry().contains(event->position().toPoint()))
        finish(DialogOutcome::Nothing);
}

void ModalBarrier::keyPressEvent(QKeyEvent* event)
{
    event->accept();
    if (m_dismissible && event->key() == Qt::Key_Escape)
        finish(DialogOutcome::Nothing);
}

void ModalBarrier::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), QColor(0, 0, 0, 138));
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
