#pragma once

#include "app_export.h"

#include <QWidget>

namespace customSnackbar {

// The standard content dialog (at most 368 wide) with "返回" and "确认"; it
// closes by its buttons alone.
class APP_EXPORT ConfirmDialog : public QWidget {
    Q_OBJECT
public:
    static constexpr int MaxWidth = 368;

    explicit ConfirmDialog(const QString& message, QWidget* parent = nullptr);

    QString message() const { return m_message; }

Q_SIGNALS:
    void answered(bool confirmed);

private:
    QString m_message;
};

} // namespace customSnackbar
