/*
 * Checks that a package's bytes match an Ed25519 signature under a public key given as text. Each
 * check ends in verifyBytes, which decodes that text afresh, so calls share no state. A malformed
 * key, a signature of the wrong length and an unreadable file give the same false as a mismatch,
 * so a caller cannot tell them apart.
 */
#include "services/core/PackageSignature.h"

#include <QCoroFuture>
#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace {
using KeyPtr = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;

KeyPtr readKey(const QString& text)
{
    const QByteArray trimmed = text.trimmed().toLatin1();
    if (trimmed.startsWith("-----BEGIN")) {
        // The BIO reads the memory of trimmed without copying it, so trimmed must outlive it.
        std::unique_ptr<BIO, decltype(&BIO_free)> bio(
            BIO_new_mem_buf(trimmed.constData(), int(trimmed.size())), BIO_free);
        EVP_PKEY* key = bio ? PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr) : nullptr;
        // PEM can carry other key types, such as RSA, which parse without error; no KeyPtr owns
        // the key yet, hence the free by hand.
        if (key && EVP_PKEY_get_id(key) != EVP_PKEY_ED25519) {
            EVP_PKEY_free(key);
            key = nullptr;
        }
        return KeyPtr(key, EVP_PKEY_free);
    }
    const auto raw = QByteArray::fromBase64Encoding(trimmed, QByteArray::AbortOnBase64DecodingErrors);
    // A key of 32 bytes is 44 Base64 characters with padding; a stray character inside fails the
    // decoding instead of being skipped.
    if (!raw || raw.decoded.size() != 32)
        return KeyPtr(nullptr, EVP_PKEY_free);
    return KeyPtr(EVP_PKEY_new_raw_public_key(
                      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(raw.decoded.constData()), 32),
        EVP_PKEY_free);
}
} // namespace

namespace {
bool verifyBytes(const unsigned char* content, size_t size, const QByteArray& signature, const QString& publicKey)
{
    if (signature.size() != 64)
        return false;
    const KeyPtr key = readKey(publicKey);
    if (!key)
        return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    // Ed25519 does its own hashing: the digest stays null and the content must go through the
    // one-shot call below.
    if (!ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    // Only 1 is a match; an error can be negative, which would pass as true in a plain bool
    // conversion.
    return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
               size_t(signature.size()), content, size)
        == 1;
}
} // namespace

bool PackageSignature::verify(const QByteArray& content, const QByteArray& signature, const QString& publicKey)
{
    return verifyBytes(
        reinterpret_cast<const unsigned char*>(content.constData()), size_t(content.size()), signature, publicKey);
}

bool PackageSignature::verifyFile(const QString& path, const QByteArray& signature, const QString& publicKey)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // A mapping of zero bytes fails, so an empty file is checked as empty content.
    if (file.size() == 0)
        return verify(QByteArray(), signature, publicKey);
    // Mapped, not read: the package is never copied into the heap.
    const uchar* mapped = file.map(0, file.size());
    if (!mapped)
        return false;
    const bool valid = verifyBytes(mapped, size_t(file.size()), signature, publicKey);
    file.unmap(const_cast<uchar*>(mapped));
    return valid;
}

QCoro::Task<bool> PackageSignature::verifyFileOffLoop(QString path, QByteArray signature, QString publicKey)
{
    // A named future, not a temporary awaited in place (g++ 12 mishandles
    // temporaries in a co_await expression).
    QFuture<bool> check
        // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
        = QtConcurrent::run([path, signature, publicKey] { return verifyFile(path, signature, publicKey); });
    const bool valid = co_await check;
    co_return valid;
}
