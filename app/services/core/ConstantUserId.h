#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QString>

// The signed-in user's id ("MyUserId"), mirrored in GlobalData::userId.
class APP_EXPORT ConstantUserId {
public:
    static inline const QString Key = QStringLiteral("MyUserId");

    // 0 when nothing is stored, or when the stored value is not an integer
    // (logged as an error).
    static QCoro::Task<qint64> getData();
    static QCoro::Task<> setData(qint64 userId);
    static QCoro::Task<> clearData();
};
