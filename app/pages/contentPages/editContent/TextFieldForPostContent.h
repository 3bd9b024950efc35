#pragma once

#include "app_export.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

// A one-line price field: digits only (anything else is dropped as it is
// typed or pasted), the hint "请输入" + label + "价格", and while it holds
// text the label with "：" before it and the unit after it. Every change
// reaches the handler.
class APP_EXPORT TextFieldForPostContent : public QWidget {
    Q_OBJECT
public:
    TextFieldForPostContent(const QString& label, const QString& unit, std::function<void(const QString&)> changed,
        QWidget* parent = nullptr);

    QLineEdit* edit() const { return m_edit; }
    QString text() const;
    // As the program: the handler hears it too, as the field's own change.
    void setText(const QString& text);
    QLabel* prefix() const { return m_prefix; }
    QLabel* suffix() const { return m_suffix; }

private:
    void refresh();

    QLineEdit* m_edit;
    QLabel* m_prefix;
    QLabel* m_suffix;
    std::function<void(const QString&)> m_changed;
};
