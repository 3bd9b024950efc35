#include "pages/editScriptPage/BottomSheetFrame.h"

#include "router/Router.h"
#include "widgets/DialogManager.h"

#include <QKeyEvent>
#include <QMouseEvent>

BottomSheetFrame::BottomSheetFrame(QWidget* window, QWidget* sheet, double heightFraction)
    : m_window(window)
    , m_sheet(sheet)
    , m_fraction(heightFraction)
{
    m_sheet->setParent(this);
    m_sheet->setAutoFillBackground(true);
    m_sheet->setBackgroundRole(QPalette::Base);
}

QSize BottomSheetFrame::sizeHint() const
{
    // As large as the window allows: the backdrop hides the page.
    return m_window ? m_window->size() : QSize(1000, 700);
}

void BottomSheetFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int windowHeight = m_window ? m_window->height() : height();
    int sheetHeight = m_fraction > 0 ? qRound(windowHeight * m_fraction) : m_sheet->sizeHint().height();
    sheetHeight = qMin(sheetHeight, height());
    m_sheet->setGeometry(0, height() - sheetHeight, width(), sheetHeight);
}

void BottomSheetFrame::setUnsavedCheck(std::function<bool()> holdsUnsavedWork)
{
    m_holdsUnsavedWork = std::move(holdsUnsavedWork);
}

QCoro::Task<> BottomSheetFrame::requestClose()
{
    QPointer<BottomSheetFrame> self(this);
    // One question at a time; its answer decides.
    if (m_asking)
        co_return;
    if (!m_holdsUnsavedWork || !m_holdsUnsavedWork()) {
        DialogManager::dismiss(this);
        co_return;
    }
    m_asking = true;
    const std::optional<bool> answer = co_await DialogManager::showConfirmDialog(this, Router::LeaveQuestion);
    if (!self)
        co_return;
    m_asking = false;
    if (answer.value_or(false))
        DialogManager::dismiss(this);
}

bool BottomSheetFrame::event(QEvent* event)
{
    // The barrier that holds the frame keeps the keyboard at first: its
    // Escape is the frame's to judge.
    if (event->type() == QEvent::ParentChange) {
        if (m_watched)
            m_watched->removeEventFilter(this);
        m_watched = parentWidget();
        if (m_watched)
            m_watched->installEventFilter(this);
    }
    return QWidget::event(event);
}

bool BottomSheetFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_watched && m_holdsUnsavedWork && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        requestClose();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void BottomSheetFrame::keyPressEvent(QKeyEvent* event)
{
    // Keys the sheet left unused.
    if (m_holdsUnsavedWork && event->key() == Qt::Key_Escape) {
        event->accept();
        requestClose();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BottomSheetFrame::mousePressEvent(QMouseEvent* event)
{
    if (!m_sheet->geometry().contains(event->position().toPoint()))
        requestClose();
}

void BottomSheetFrame::paintEvent(QPaintEvent*)
{
    // Nothing above the sheet: an opaque ground there read as an empty half
    // of the dialog. The page stays in sight under the barrier's veil, and a
    // click there still closes the sheet.
}
