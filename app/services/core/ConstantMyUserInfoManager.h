#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QString>

// A profile key that nothing writes any more; sign-out removes what an older
// client may have left there.
class APP_EXPORT ConstantMyUserInfoManager {
public:
    static inline const QString Key = QStringLiteral("MyUserInfo");

    static QCoro::Task<> removeData();
};
