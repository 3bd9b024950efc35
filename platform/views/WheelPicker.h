#pragma once

#include "app_export.h"

#include <QTime>
#include <QWidget>

class QPushButton;

namespace kolvane::views {

class WheelColumn;

// A sheet with an hour wheel and a minute wheel. "确定" hands the chosen time
// on, "取消" nothing; the sheet itself stays until its owner removes it.
class APP_EXPORT WheelPicker : public QWidget {
    Q_OBJECT
public:
    explicit WheelPicker(const QTime& initial, const QString& title = {}, QWidget* parent = nullptr);

    QTime time() const;
    WheelColumn* hourWheel() const { return m_hours; }
    WheelColumn* minuteWheel() const { return m_minutes; }
    QPushButton* confirmButton() const { return m_confirm; }
    QPushButton* cancelButton() const { return m_cancel; }

Q_SIGNALS:
    void confirmed(const QTime& time);
    void cancelled();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    WheelColumn* m_hours;
    WheelColumn* m_minutes;
    QPushButton* m_confirm;
    QPushButton* m_cancel;
};

} // namespace kolvane::views
