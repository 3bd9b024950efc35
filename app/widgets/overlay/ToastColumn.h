#pragma once

#include "app_export.h"

#include <QList>
#include <QObject>
#include <QPointer>

class QWidget;

// Stacks the toasts of one window at its top edge, newest below, and slides
// each one in.
class APP_EXPORT ToastColumn : public QObject {
    Q_OBJECT
public:
    static ToastColumn* of(QWidget* host);

    void add(QWidget* toast);
    QList<QWidget*> toasts() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit ToastColumn(QWidget* host);
    QPoint targetOf(QWidget* toast) const;
    void relayout();

    QWidget* m_host;
    QList<QPointer<QWidget>> m_toasts;
};
