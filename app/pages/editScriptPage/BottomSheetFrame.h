#pragma once

#include "app_export.h"

#include <QPointer>
#include <QWidget>

// A view shown as a sheet at the bottom centre of the window, on a plain
// ground; above it the page shows under the dialog veil, and a click there
// closes the sheet. Shown through DialogManager::open (which lays it over
// the window); the sheet takes `heightFraction` of the window's height, or its
// own height when the fraction is 0.
class APP_EXPORT BottomSheetFrame : public QWidget {
    Q_OBJECT
public:
    BottomSheetFrame(QWidget* window, QWidget* sheet, double heightFraction);

    QWidget* sheet() const { return m_sheet; }
    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> m_window;
    QWidget* m_sheet;
    double m_fraction;
};
