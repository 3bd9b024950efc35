#pragma once

#include "app_export.h"
#include "models/user/MyUserInfoData.h"

#include <QCoroTask>

#include <optional>

// The profile of a user from the platform. A fetched profile becomes the
// run's current one (GlobalData::myUserInfo and its overdue flag).
class APP_EXPORT GetUserInfoServe {
public:
    static inline const QString Path = QStringLiteral("/mobileapp/user/user_info/get_my_user_info");

    // Nothing when there is no reply, the platform refuses, or the reply does
    // not read as a profile; the run's values then stay as they were. The
    // reply's token renews the session whenever the platform accepted the
    // request. A reply to a session that has ended meanwhile is dropped.
    static QCoro::Task<std::optional<MyUserInfoData>> call(qint64 userId);

    // Prepares the user's own watermark picture from the current profile.
    // Started by every successful fetch without waiting for it; the
    // watermark is not made yet, so this has nothing to do.
    static QCoro::Task<> setMyWatermark();
};
