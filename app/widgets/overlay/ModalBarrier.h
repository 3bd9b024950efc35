#pragma once

#include "app_export.h"

#include <QPointer>
#include <QWidget>

class DialogOutcome;

// Lays a dialog over the whole window: it dims what is below, takes every
// click and key, and closes with a result. Clicks beside the dialog (and the
// Escape key) close it with nothing, but only when it is dismissible.
class APP_EXPORT ModalBarrier : public QWidget {
    Q_OBJECT
public:
    ModalBarrier(QWidget* host, QWidget* dialog, bool dismissible, DialogOutcome* outcome);
    ~ModalBarrier() override;

    QWidget* dialog() const { return m_dialog; }
    bool isDismissible() const { return m_dismissible; }
    // Closes with the result (DialogOutcome::Nothing, 0 or 1) once; later calls are ignored.
    void finish(int result);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    QWidget* m_dialog;
    bool m_dismissible;
    bool m_finished = false;
    QPointer<DialogOutcome> m_outcome;
};
