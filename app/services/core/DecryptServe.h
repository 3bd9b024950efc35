#pragma once

#include "app_export.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>

class APP_EXPORT DecryptError : public std::runtime_error {
public:
    explicit DecryptError(const std::string& what) : std::runtime_error(what) {}
};

// Opens the server's encrypted payloads: Base64 of a 12-byte nonce followed by
// AES-256-GCM ciphertext and its 16-byte tag, no associated data. The key is
// the `config_key` setting; it is never shown or logged, not even in errors.
class APP_EXPORT DecryptServe {
public:
    // Throws DecryptError on bad Base64, a short payload, a key of the wrong
    // length or a tag that does not verify.
    static QString decryptAES(const QString& payload);
    static QString decryptAES(const QString& payload, const QByteArray& key);
};
