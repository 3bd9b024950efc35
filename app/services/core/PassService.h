#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QString>

class QWidget;

// Asking the platform to text a sign-in code, behind the slider puzzle.
class APP_EXPORT PassService {
public:
    static inline const QString SendCodePath = QStringLiteral("/mobileapp/user/pass/post_login_code");

    // The puzzle first, then the request; true when the server has sent a
    // code. A puzzle failed or closed gives false without a message.
    static QCoro::Task<bool> sendCode(QWidget* context, QString phone);
    // The request alone; a refusal or no reply is shown as an error toast.
    static QCoro::Task<bool> _sendCode(QString phone, QWidget* context);
};
