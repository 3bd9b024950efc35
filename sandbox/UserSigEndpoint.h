#pragma once

#include <QByteArray>
#include <QString>

class PlatformDouble;

// The chat user signature for "user_id" = "txim" + app user id, sealed with the
// chat service's key (which the client never holds); only for a request that
// carries a session token.
class UserSigEndpoint {
public:
    static inline const QString Path = QStringLiteral("/mobileapp/common/usersig/get_user_sig");

    static constexpr qint64 SignatureLifetimeSeconds = 7 * 24 * 3600;
    // An empty `refreshedToken` answers with the request's own session token.
    static void install(PlatformDouble& platform, const QByteArray& chatKey, qint64 chatAppId,
                        const QString& refreshedToken = {}, qint64 lifetimeSeconds = SignatureLifetimeSeconds);
};
