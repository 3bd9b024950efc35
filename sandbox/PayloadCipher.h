#pragma once

#include <QByteArray>

// The server side of the encrypted payloads: Base64(nonce | AES-256-GCM
// ciphertext | tag). Only the doubles encrypt; the client only decrypts.
class PayloadCipher {
public:
    // A random nonce unless one is given (tests pin it). Empty on failure.
    static QByteArray encrypt(const QByteArray& plain, const QByteArray& key, const QByteArray& nonce = {});
};
