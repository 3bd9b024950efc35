#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>

// A self-signed P-256 certificate made at start, valid for 127.0.0.1 and
// localhost; it is its own CA, which is what the client is told to trust.
struct SandboxCertificate {
    QByteArray certificatePem;
    QByteArray privateKeyPem;

    QSslCertificate certificate() const { return QSslCertificate(certificatePem, QSsl::Pem); }
    QSslKey privateKey() const { return QSslKey(privateKeyPem, QSsl::Ec, QSsl::Pem); }

    // Empty on failure. Certificates trusted side by side need different
    // organisations: a verifier finds the issuer by name.
    static SandboxCertificate generate(int validDays = 365, const QByteArray& organisation = "kolvane sandbox");
};
