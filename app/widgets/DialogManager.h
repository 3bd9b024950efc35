#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

// Modal dialogs laid over the window of the given view; none runs an event
// loop of its own: the answer arrives when the awaited routine resumes.
class APP_EXPORT DialogManager {
public:
    // "取消" gives false, "确认" true; a click beside a dialog that is not
    // forced closes it with nothing. A forced one has "确认" alone.
    static QCoro::Task<std::optional<bool>> showConfirmDialog(QWidget* context, QString text, bool isForced = false);
    // The slider puzzle "请完成验证": true when solved, false when failed,
    // nothing when a click beside it closed it.
    static QCoro::Task<std::optional<bool>> showCaptchaDialog(QWidget* context);
    // Completes when a click beside the alert has closed it.
    static QCoro::Task<> showSimpleAlert(QWidget* context, QString text);
};
