#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// The phone number last used on the sign-in page ("MyConstantPhone").
class APP_EXPORT ConstantPhoneService {
public:
    static inline const QString Key = QStringLiteral("MyConstantPhone");

    static QCoro::Task<> setData(QString phone);
    static QCoro::Task<std::optional<QString>> getData();
    static QCoro::Task<> clearData();
};
