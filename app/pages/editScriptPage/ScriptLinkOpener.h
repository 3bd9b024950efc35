#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QString>

class QWidget;

// Opens a shot's web link in the system's browser through the opener
// plug-in. Only http and https addresses are handed on; anything else
// ("javascript:", "file:", no scheme) and a failure of the opener show
// "链接打开失败". An empty link does nothing.
class APP_EXPORT ScriptLinkOpener {
public:
    static inline const QString FailedText = QStringLiteral("链接打开失败");

    static bool isOpenable(const QString& link);
    // True when the browser was asked to open it.
    static QCoro::Task<bool> open(QWidget* context, QString link);
};
