#pragma once

#include <QString>

class DriveDouble;
class PlatformDouble;

// The platform's side of the cloud drive: the status of a user's own drive
// authorisation (each user id gets a drive account of its own on the drive
// double, made at first ask) and the user's cloud-space usage, counted from
// that drive. Both hand the caller's session token back as the renewed one.
class DriveAuthEndpoint {
public:
    static inline const QString StatusPath = QStringLiteral("/mobileapp/common/baidu_disk/get_check_expire_status");
    static inline const QString SpacePath = QStringLiteral("/mobileapp/user/cloud_space/get_space_detail");

    static void install(PlatformDouble& platform, DriveDouble& drive);
    // The drive token of a user in this run (the same for every call).
    static QString accessTokenOf(qint64 userId);
    static QString refreshTokenOf(qint64 userId);
    // Makes the user's drive account when missing; returns its token.
    static QString ensureAccount(DriveDouble& drive, qint64 userId, int vipType = 1);
};
