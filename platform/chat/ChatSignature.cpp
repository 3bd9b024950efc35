/*
 * Makes and checks signatures that bind a user id to an expiry time. make() wraps both and their
 * HMAC in JSON and then in URL-safe Base64; verify() unwraps that and computes the HMAC again from
 * the values it read.
 */
#include "platform/chat/ChatSignature.h"

#include "platform/json/JsonText.h"

#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <nlohmann/json.hpp>

namespace kolvane::chat {

namespace {
// The line break keeps the two parts apart: without it, user a1 with expiry 23 and user a with
// expiry 123 would seal the same bytes.
QByteArray seal(const QByteArray& key, const QString& userID, qint64 expiresAt)
{
    return QMessageAuthenticationCode::hash(
        userID.toUtf8() + '\n' + QByteArray::number(expiresAt), key, QCryptographicHash::Sha256)
        .toHex();
}

bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    // Differences are gathered over the full length without an early exit, so the time taken does
    // not tell where the first one lies.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}
} // namespace

QString ChatSignature::make(const QByteArray& key, const QString& userID, qint64 expiresAtSeconds)
{
    nlohmann::ordered_json j;
    j["userID"] = userID.toStdString();
    j["expire"] = expiresAtSeconds;
    j["sig"] = seal(key, userID, expiresAtSeconds).toStdString();
    return QString::fromLatin1(QByteArray::fromStdString(j.dump()).toBase64(QByteArray::Base64UrlEncoding));
}

ChatSignature::Check ChatSignature::verify(
    const QByteArray& key, const QString& signature, const QString& userID, qint64 nowSeconds, qint64* expiresAt)
{
    if (key.isEmpty() || signature.isEmpty())
        return Check::Invalid;
    const auto decoded = QByteArray::fromBase64Encoding(
        signature.toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return Check::Invalid;
    const auto j = JsonText::read<nlohmann::json>(decoded.decoded).value_or(nlohmann::json());
    if (!j.is_object() || !j.contains("userID") || !j["userID"].is_string() || !j.contains("expire")
        || !JsonText::integer<qint64>(j["expire"]) || !j.contains("sig") || !j["sig"].is_string())
        return Check::Invalid;
    const auto signedUser = QString::fromStdString(j["userID"].get<std::string>());
    const qint64 expire = *JsonText::integer<qint64>(j["expire"]);
    if (signedUser != userID
        || !sameBytes(seal(key, userID, expire), QByteArray::fromStdString(j["sig"].get<std::string>())))
        return Check::Invalid;
    // Written once the seal matches, so an expired signature still reports its expiry while an
    // invalid one leaves the caller's value alone.
    if (expiresAt)
        *expiresAt = expire;
    // The expiry second itself is already too late: with expire 1000, 999 is Valid and 1000 is
    // Expired.
    return nowSeconds >= expire ? Check::Expired : Check::Valid;
}

} // namespace kolvane::chat
