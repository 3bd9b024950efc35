#pragma once

#include "app_export.h"
#include "models/baiduDisk/BaiduDiskAuthData.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// The stored copy of the user's drive authorisation ("BaiduDiskAuth", a
// protected key: it lives in the credential store).
class APP_EXPORT ConstantBaiduDiskAuth {
public:
    static inline const QString Key = QStringLiteral("BaiduDiskAuth");

    // Nothing when absent, not an object, or not readable as the record.
    static std::optional<BaiduDiskAuthData> getData();
    static QCoro::Task<bool> setData(BaiduDiskAuthData data);
    static QCoro::Task<bool> removeData();
};
