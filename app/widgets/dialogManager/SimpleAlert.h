#pragma once

#include "app_export.h"

#include <QWidget>

// A white card holding only a message; a click beside it closes it.
class APP_EXPORT SimpleAlert : public QWidget {
    Q_OBJECT
public:
    explicit SimpleAlert(const QString& message, QWidget* parent = nullptr);

    QString message() const { return m_message; }

private:
    QString m_message;
};
