#pragma once

#include "app_export.h"

#include <QWidget>

// The dark confirmation card: the message and "取消" / "确认" at the two ends;
// a forced one offers "确认" alone.
class APP_EXPORT ConfirmDialog : public QWidget {
    Q_OBJECT
public:
    ConfirmDialog(const QString& message, bool isForced, QWidget* parent = nullptr);

    QString message() const { return m_message; }
    bool isForced() const { return m_isForced; }

Q_SIGNALS:
    void answered(bool confirmed);

private:
    QString m_message;
    bool m_isForced;
};
