#pragma once

#include "app_export.h"
#include "models/cloudSpace/CloudSpaceInfoData.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// The signed-in user's storage usage on the platform, for the upload quota check.
class APP_EXPORT GetMyCloudUsage {
public:
    static inline const QString Path = QStringLiteral("/mobileapp/user/cloud_space/get_space_detail");

    // Nothing on no reply, a refusal, or a reply that does not read.
    static QCoro::Task<std::optional<CloudSpaceInfoData>> call();
};
