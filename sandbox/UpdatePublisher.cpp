/*
 * Creates an Ed25519 key pair in memory and uses it to sign update packages, which it then serves
 * through handlers registered on the given server. The key lives as long as the object and differs
 * in each instance, so a client can verify a package only with the public key of the instance that
 * published it. If no key could be made, the object stays usable but invalid, and signing gives an
 * empty result.
 */
#include "UpdatePublisher.h"

#include <openssl/evp.h>

#include <memory>

UpdatePublisher::UpdatePublisher()
{
    m_key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!m_key)
        return;
    unsigned char raw[32];
    size_t length = sizeof raw;
    // Both failure paths leave the key null and the public key text empty, so isValid() covers the
    // two together.
    if (EVP_PKEY_get_raw_public_key(m_key, raw, &length) != 1 || length != sizeof raw) {
        EVP_PKEY_free(m_key);
        m_key = nullptr;
        return;
    }
    m_publicKey = QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(raw), int(length)).toBase64());
}

UpdatePublisher::~UpdatePublisher() { EVP_PKEY_free(m_key); }

QByteArray UpdatePublisher::sign(const QByteArray& content) const
{
    if (!m_key)
        return {};
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    QByteArray signature(64, '\0');
    size_t length = size_t(signature.size());
    // The digest argument is null because Ed25519 does its own hashing, and it signs the whole
    // content in one call, not in pieces.
    if (!ctx || EVP_DigestSignInit(ctx.get(), nullptr, nullptr, nullptr, m_key) != 1
        || EVP_DigestSign(ctx.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                          reinterpret_cast<const unsigned char*>(content.constData()), size_t(content.size()))
            != 1)
        return {};
    signature.resize(qsizetype(length));
    return signature;
}

QUrl UpdatePublisher::publish(SandboxServer& server, const QString& path, const QByteArray& package,
                              Signing signing) const
{
    const QString where = SandboxServer::normalisePath(path);
    // The handler holds its own copy of the package, so it does not depend on the caller's buffer
    // or on this object.
    server.on("GET", where, [package](const RecordedRequest&) {
        return SandboxResponse::bytes(package, "application/octet-stream");
    });
    if (signing != Signing::Unsigned) {
        QByteArray signature = sign(package);
        // Flipping the lowest bit of the first byte, such as 0x3A to 0x3B, keeps the length at 64,
        // so the client fails at the verification and not at a length check.
        if (signing == Signing::WrongSignature && !signature.isEmpty())
            signature[0] = char(signature.at(0) ^ 0x01);
        server.on("GET", where + QStringLiteral(".sig"), [signature](const RecordedRequest&) {
            return SandboxResponse::bytes(signature, "application/octet-stream");
        });
    }
    QUrl url = server.baseUrl();
    url.setPath(where);
    return url;
}

nlohmann::ordered_json UpdatePublisher::announcement(const QString& version, const QString& downloadUrl,
                                                     const QString& updateContent, bool isForced)
{
    return nlohmann::ordered_json{{"version", version.toStdString()},
                                  {"download_url", downloadUrl.toStdString()},
                                  {"update_content", updateContent.toStdString()},
                                  {"is_forced", isForced}};
}
