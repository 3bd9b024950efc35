#pragma once

#include "app_export.h"

#include <QWidget>

class CaptchaWidget;

// The dialog's content: the title "请完成验证" over the puzzle. It answers once,
// true when solved, false when failed.
class APP_EXPORT CaptchaDialog : public QWidget {
    Q_OBJECT
public:
    explicit CaptchaDialog(QWidget* parent = nullptr);

    CaptchaWidget* puzzle() const { return m_puzzle; }

Q_SIGNALS:
    void answered(bool solved);

private:
    CaptchaWidget* m_puzzle = nullptr;
};
