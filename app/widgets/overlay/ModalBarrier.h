#pragma once

#include "app_export.h"

#include <QPointer>
#include <QWidget>

class DialogOutcome;

// Lays a dialog over the whole window: it dims what is below, takes every
// click and key, and closes with a result. Clicks beside the dialog (and the
// Escape key) close it with nothing, but only when it is dismissible, and
// only when the dialog lets them: it is sent a close event first, and one
// holding unsaved work ignores it and asks, closing itself if told to. The
// keyboard stays inside: Tab cycles through the dialog's own fields and
// buttons, and no key or shortcut reaches the page below. Reach it through
// DialogManager::open, not directly.
class APP_EXPORT ModalBarrier : public QWidget {
    Q_OBJECT
public:
    ModalBarrier(QWidget* host, QWidget* dialog, bool dismissible, DialogOutcome* outcome);
    ~ModalBarrier() override;

    QWidget* dialog() const { return m_dialog; }
    bool isDismissible() const { return m_dismissible; }
    // Closes with the result (DialogOutcome::Nothing, or an outcome that is
    // not negative) once; later calls are ignored.
    void finish(int result);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();
    // A click beside the dialog or Escape.
    void dismissByUser();
    // The topmost open barrier of this barrier's window is the one that keeps the keyboard.
    bool isTopmost() const;
    bool holds(const QWidget* widget) const;
    QList<QWidget*> focusables() const;

    QWidget* m_dialog;
    bool m_dismissible;
    bool m_finished = false;
    // A press beside the dialog closes it when it is let go, unless it was
    // the second click of a double click whose first click opened the dialog.
    bool m_pressedBeside = false;
    QPointer<DialogOutcome> m_outcome;
    QPointer<QWidget> m_previousFocus;
};
