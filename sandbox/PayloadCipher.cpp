/*
 * Encrypts in a single OpenSSL EVP pass and joins nonce, ciphertext and tag into one Base64 text.
 */
#include "PayloadCipher.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>

QByteArray PayloadCipher::encrypt(const QByteArray& plain, const QByteArray& key, const QByteArray& givenNonce)
{
    // OpenSSL receives only a pointer and would read past the end of a shorter key.
    if (key.size() != 32)
        return {};
    QByteArray nonce = givenNonce;
    if (nonce.isEmpty()) {
        nonce.resize(12);
        RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), 12);
    }
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    const auto u = [](const QByteArray& b) { return reinterpret_cast<const unsigned char*>(b.constData()); };
    QByteArray cipher(plain.size() + 16, Qt::Uninitialized);
    QByteArray tag(16, Qt::Uninitialized);
    int written = 0;
    int finalWritten = 0;
    // The nonce length must be set before the nonce itself is handed over, and the tag can be
    // fetched only after the final step.
    if (!ctx || EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(nonce.size()), nullptr) != 1
        || EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, u(key), u(nonce)) != 1
        || EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()), &written, u(plain),
                             static_cast<int>(plain.size()))
               != 1
        || EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(cipher.data()) + written, &finalWritten)
               != 1
        || EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, 16, tag.data()) != 1)
        return {};
    // GCM does not pad, so the spare 16 bytes go: 5 plain bytes give 12 + 5 + 16 = 33 bytes, or 44
    // Base64 characters.
    cipher.truncate(written + finalWritten);
    return (nonce + cipher + tag).toBase64();
}
