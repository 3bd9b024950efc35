#pragma once

#include "app_export.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>

// Detached Ed25519 signatures of update packages. The public key is the
// `update_public_key` setting: PEM ("-----BEGIN PUBLIC KEY-----") or the
// Base64 of the raw 32-byte key.
class APP_EXPORT PackageSignature {
public:
    static bool verify(const QByteArray& content, const QByteArray& signature, const QString& publicKey);
    // Reads the file through a memory map (a package may be large); false
    // when it cannot be read.
    static bool verifyFile(const QString& path, const QByteArray& signature, const QString& publicKey);
    // The same on a worker thread, so that the event loop goes on meanwhile.
    static QCoro::Task<bool> verifyFileOffLoop(QString path, QByteArray signature, QString publicKey);
};
