#include "pages/editScriptPage/BottomSheetFrame.h"

#include "widgets/DialogManager.h"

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

void BottomSheetFrame::mousePressEvent(QMouseEvent* event)
{
    if (!m_sheet->geometry().contains(event->position().toPoint()))
        DialogManager::dismiss(this);
}

void BottomSheetFrame::paintEvent(QPaintEvent*)
{
    // Nothing above the sheet: an opaque ground there read as an empty half
    // of the dialog. The page stays in sight under the barrier's veil, and a
    // click there still closes the sheet.
}
