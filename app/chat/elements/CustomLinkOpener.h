#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QString>

class QWidget;

// Opens addresses that chat peers sent, in the external browser through the
// opener plug-in. Only http and https go out: any other scheme (file:,
// javascript:, a custom app link) shows "无法打开URL"; an empty address does
// nothing. An address is handed on unchanged.
class APP_EXPORT CustomLinkOpener {
public:
    static inline const QString CannotOpenText = QStringLiteral("无法打开URL");

    // True when the browser took it.
    static QCoro::Task<bool> open(QWidget* context, QString address);
    // A web link's address: without a scheme, "http://" is put in front.
    static QString withScheme(const QString& address);
};
