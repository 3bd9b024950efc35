#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QString>

#include <optional>

// The session token ("MyToken") with a local expiry ("TokenExpiry") 14 days
// after the last time a token was stored; mirrored in GlobalData::token.
class APP_EXPORT TokenService {
public:
    static inline const QString TokenKey = QStringLiteral("MyToken");
    static inline const QString ExpiryKey = QStringLiteral("TokenExpiry");
    static constexpr qint64 LifetimeSeconds = 1209600;

    // Starts a session with the token (sign-in). True when the token reached
    // its store; the expiry is then written after it. When it did not, token
    // and expiry are kept for this run only and the stored expiry is removed:
    // a token the store still holds from before is then dropped by the next
    // run instead of being paired with this session's user.
    static QCoro::Task<bool> setData(std::optional<QString> token);
    // The token a platform reply hands back: the one rule for every reply.
    // It renews only a live session (a stored token with a valid expiry, and
    // no sign-out since `sessionAtRequest`, the mark taken before the request
    // went out) and only with non-empty text: a reply that arrives after
    // sign-out must not bring the session back. False when it was ignored.
    static QCoro::Task<bool> renewData(
        std::optional<QString> token, std::optional<quint64> sessionAtRequest = std::nullopt);
    // The stored token while it is valid; otherwise both keys are removed and
    // the result is empty.
    static QCoro::Task<QString> getData();
    static QCoro::Task<> clearData();
    // How many sessions have ended in this run: a request can tell whether
    // the session it was made for is still the one in force.
    static quint64 sessionEnds() { return s_sessionEnds; }
    static QCoro::Task<bool> isUserLoggedIn();

    static bool _isValid(const std::optional<QString>& expiry);
    static QString expiryText(const QDateTime& expiry);

private:
    static QCoro::Task<bool> store(QString token);
    static inline quint64 s_sessionEnds = 0;
};
