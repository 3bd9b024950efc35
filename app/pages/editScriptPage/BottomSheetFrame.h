#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>

// A view shown as a sheet at the bottom centre of the window, on a plain
// ground; above it the page shows under the dialog veil, and a click there
// closes the sheet. Shown through DialogManager::open (which lays it over
// the window); the sheet takes `heightFraction` of the window's height, or its
// own height when the fraction is 0.
//
// A sheet that can hold edits nobody saved gets a check: a click beside it
// (the side bar's included) or Escape then asks the router's leave question
// while the check says so, and only "确认" closes it. Such a sheet is opened
// with DialogManager::Closing::ByContentOnly, so that the frame alone decides.
class APP_EXPORT BottomSheetFrame : public QWidget {
    Q_OBJECT
public:
    BottomSheetFrame(QWidget* window, QWidget* sheet, double heightFraction);

    QWidget* sheet() const { return m_sheet; }
    QSize sizeHint() const override;
    // Whether closing now would drop edits.
    void setUnsavedCheck(std::function<bool()> holdsUnsavedWork);
    // A click beside the sheet or Escape: closes it, once the user lets
    // unsaved edits go.
    QCoro::Task<> requestClose();
    // The leave question is open, or its answer not yet taken.
    bool isAsking() const { return m_asking; }

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> m_window;
    QWidget* m_sheet;
    double m_fraction;
    std::function<bool()> m_holdsUnsavedWork;
    QPointer<QWidget> m_watched;
    bool m_asking = false;
};
