#pragma once

#include "app_export.h"
#include "models/baiduDisk/BaiduDiskAuthData.h"
#include "models/user/MyUserInfoData.h"
#include "utils/ObservableInt.h"
#include "utils/ObservableText.h"

#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

// Shared state of the run, read and written by many services and pages on the
// one event loop (hence no locking).
class APP_EXPORT GlobalData {
public:
    static inline qint64 userId = 0; // 0: nobody signed in
    static inline std::optional<QString> token;
    // The signed-in user's profile as last fetched; nothing before the first
    // fetch and after sign-out.
    static inline std::optional<MyUserInfoData> myUserInfo;
    // A copy of the profile's overdue flag: uploads wait while it is set.
    static inline bool isOverdue = false;
    static inline bool isCloudSpaceFull = false;
    static inline std::optional<QImage> sellerWatermarkImage;
    // Until the drive account's level is read, uploads assume an ordinary account.
    static inline int baiduDiskVipType = 0;
    // The user's own drive authorisation as last renewed; empty when signed out.
    static inline BaiduDiskAuthData baiduDiskAuthData;
    static inline const QStringList allowedExtensions{
        QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),  QStringLiteral("bmp"),
        QStringLiteral("gif"),  QStringLiteral("webp"), QStringLiteral("tiff"), QStringLiteral("heic"),
        QStringLiteral("heif"), QStringLiteral("avif"), QStringLiteral("raw")};

    static ObservableText& province();
    static ObservableText& city();
    static ObservableInt& latestLocationId();
    static ObservableInt& tximTotalUnreadMessageCount();
    static ObservableInt& tximTotalUnreadFriendApplicationCount();

    static void resetForTest();
};
