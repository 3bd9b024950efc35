#pragma once

#include "app_export.h"

#include <QWidget>

class QLabel;

// "PhotoPage--" and the shared count, with the button that raises it.
class APP_EXPORT CounterView : public QWidget {
    Q_OBJECT
public:
    explicit CounterView(QWidget* parent = nullptr);

    QString text() const;

private:
    void refresh();

    QLabel* m_label;
};
