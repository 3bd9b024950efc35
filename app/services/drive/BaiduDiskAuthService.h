#pragma once

#include "app_export.h"
#include "models/baiduDisk/CheckBaiduDiskExpireStatus.h"
#include "services/core/HttpsClient.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// Asks the platform for the current state of the user's own drive
// authorisation (the platform renews it on its side) and keeps it in
// GlobalData::baiduDiskAuthData and under "BaiduDiskAuth".
class APP_EXPORT BaiduDiskAuthService {
public:
    static inline const QString Path = QStringLiteral("/mobileapp/common/baidu_disk/get_check_expire_status");

    explicit BaiduDiskAuthService(HttpsClient client)
        : client(std::move(client))
    {
    }

    HttpsClient client;

    // The reply's data, or nothing (no reply, a refusal, a reply that does
    // not read: the kept authorisation then stays as it was).
    QCoro::Task<std::optional<CheckBaiduDiskExpireStatus>> checkExpireStatus();
};
