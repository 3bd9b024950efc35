#pragma once

#include "app_export.h"
#include "models/cloudSpace/CloudSpaceInfoData.h"

#include <QCoroTask>

#include <optional>

// The cloud-space usage as the navigation shell asks for it.
class APP_EXPORT CreditManager {
public:
    // The same request and result as GetMyCloudUsage::call.
    static QCoro::Task<std::optional<CloudSpaceInfoData>> getUserCloudSpace();
};
