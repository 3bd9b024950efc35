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

    static QCoro::Task<> setData(std::optional<QString> token);
    // The token a platform reply hands back. It renews the session only while
    // one is stored: a reply that arrives after sign-out must not bring the
    // session back. False when it was ignored.
    static QCoro::Task<bool> renewData(std::optional<QString> token);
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
    static inline quint64 s_sessionEnds = 0;
};
