#pragma once

#include "SandboxServer.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <memory>

typedef struct evp_pkey_st EVP_PKEY;

// Publishes client updates from a loopback server: an Ed25519 key pair made
// when it is constructed (never a stored one), packages with their detached
// signatures at the package's path + ".sig", and the "data" of the version
// announcement the client checks.
class UpdatePublisher {
public:
    UpdatePublisher();
    ~UpdatePublisher();
    UpdatePublisher(const UpdatePublisher&) = delete;
    UpdatePublisher& operator=(const UpdatePublisher&) = delete;

    bool isValid() const { return m_key != nullptr; }
    // The Base64 of the raw 32-byte public key: the client's `update_public_key`.
    QString publicKey() const { return m_publicKey; }
    // The 64-byte detached signature of the content.
    QByteArray sign(const QByteArray& content) const;

    enum class Signing { Signed, Unsigned, WrongSignature };
    // Serves the package at `path` and, unless unsigned, its signature at
    // `path` + ".sig"; returns the package's address.
    QUrl publish(SandboxServer& server, const QString& path, const QByteArray& package,
                 Signing signing = Signing::Signed) const;

    // The announcement's "data" object, as the platform writes it.
    static nlohmann::ordered_json announcement(const QString& version, const QString& downloadUrl,
                                               const QString& updateContent, bool isForced);

private:
    EVP_PKEY* m_key = nullptr;
    QString m_publicKey;
};
