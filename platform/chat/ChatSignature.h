#pragma once

#include "app_export.h"

#include <QByteArray>
#include <QString>

namespace kolvane::chat {

// The user signature the chat service accepts: a user id and an expiry time sealed
// with HMAC-SHA256 under a key that only the service and the platform server hold.
class APP_EXPORT ChatSignature {
public:
    enum class Check { Valid, Invalid, Expired };

    static QString make(const QByteArray& key, const QString& userID, qint64 expiresAtSeconds);
    // `expiresAt` receives the expiry of a signature that is sealed correctly.
    static Check verify(const QByteArray& key, const QString& signature, const QString& userID, qint64 nowSeconds,
        qint64* expiresAt = nullptr);
};

} // namespace kolvane::chat
