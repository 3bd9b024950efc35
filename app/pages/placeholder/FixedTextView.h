#pragma once

#include "app_export.h"

#include <QWidget>

// A page body that shows one text centred and offers nothing else.
class APP_EXPORT FixedTextView : public QWidget {
    Q_OBJECT
public:
    explicit FixedTextView(const QString& text, QWidget* parent = nullptr);

    QString text() const { return m_text; }

private:
    QString m_text;
};
