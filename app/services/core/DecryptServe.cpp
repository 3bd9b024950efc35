/*
 * Turns an encrypted Base64 payload into text, using either the key from the settings or one
 * passed in. The payload is decoded, cut into nonce, ciphertext and tag, and decrypted; each
 * failing step throws, so no partly decrypted text is returned.
 */
#include "services/core/DecryptServe.h"

#include "services/core/Settings.h"

#include <openssl/evp.h>

#include <memory>

namespace {
constexpr int NonceSize = 12;
constexpr int TagSize = 16;
} // namespace

QString DecryptServe::decryptAES(const QString& payload)
{
    return decryptAES(payload, Settings::instance().value(Settings::ConfigKey).toUtf8());
}

QString DecryptServe::decryptAES(const QString& payload, const QByteArray& key)
{
    if (key.size() != 32)
        throw DecryptError("the configuration key is not 32 bytes long");
    // Characters outside Latin-1 become question marks here, which the strict decoding then
    // rejects.
    const auto decoded = QByteArray::fromBase64Encoding(payload.trimmed().toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // An empty text decodes without error, so it is tested for separately.
    if (!decoded || payload.trimmed().isEmpty())
        throw DecryptError("the payload is not Base64");
    const QByteArray bytes = *decoded;
    // Exactly 28 bytes is allowed: nonce and tag around an empty ciphertext.
    if (bytes.size() < NonceSize + TagSize)
        throw DecryptError("the payload is too short");

    const QByteArray nonce = bytes.left(NonceSize);
    const QByteArray tag = bytes.right(TagSize);
    // With 40 decoded bytes, the first 12 are the nonce, the last 16 the tag and the 12 between
    // them the ciphertext.
    const QByteArray cipher = bytes.mid(NonceSize, bytes.size() - NonceSize - TagSize);

    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    const auto u = [](const QByteArray& b) { return reinterpret_cast<const unsigned char*>(b.constData()); };
    QByteArray plain(cipher.size() + 16, Qt::Uninitialized);
    int written = 0;
    int finalWritten = 0;
    // The order matters: the cipher is chosen first, then the nonce length, and only then are key
    // and nonce given, since the nonce is read at the length set before.
    if (!ctx || EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) != 1
        || EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, u(key), u(nonce)) != 1
        || EVP_DecryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &written, u(cipher),
                             static_cast<int>(cipher.size()))
               != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagSize, const_cast<char*>(tag.constData())) != 1)
        throw DecryptError("the payload could not be decrypted");
    // The tag is compared only in this call, so whatever is in the buffer before it succeeds is
    // unverified and must not be used.
    if (EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()) + written, &finalWritten) != 1)
        throw DecryptError("the payload's authentication tag does not verify");
    plain.truncate(written + finalWritten);
    // Malformed UTF-8 becomes replacement characters rather than an error.
    return QString::fromUtf8(plain);
}
