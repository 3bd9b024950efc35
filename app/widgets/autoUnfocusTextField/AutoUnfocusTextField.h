#pragma once

#include "app_export.h"

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;

// A labelled one-line text field that lets go of the keyboard focus when the
// user clicks anywhere outside it, and keeps the focus when the user
// finishes an edit with Return.
class APP_EXPORT AutoUnfocusTextField : public QWidget {
    Q_OBJECT
public:
    AutoUnfocusTextField(const QString& label, const QString& text, Qt::Alignment alignment,
        std::function<void(const QString&)> onChanged, QWidget* parent = nullptr);
    ~AutoUnfocusTextField() override;

    QLineEdit* lineEdit() const { return m_edit; }
    QString text() const;
    void setText(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* m_label;
    QLineEdit* m_edit;
    std::function<void(const QString&)> m_onChanged;
};
