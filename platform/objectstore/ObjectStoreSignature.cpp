/*
 * Builds the text to sign, its signature and the header values around it. stringToSign feeds sign,
 * whose result goes into authorization; httpDate supplies the date.
 */
#include "platform/objectstore/ObjectStoreSignature.h"

#include <QLocale>
#include <QMessageAuthenticationCode>

#include <algorithm>

QByteArray ObjectStoreSignature::stringToSign(const QByteArray& verb, const QByteArray& contentMd5,
    const QByteArray& contentType, const QByteArray& date, const Headers& headers, const QString& resource)
{
    Headers store;
    for (const auto& [name, value] : headers) {
        // Names are lower-cased before the prefix test and the sort, so "X-OSS-Date" is signed as
        // "x-oss-date" and the caller's order does not matter.
        const QByteArray lower = name.trimmed().toLower();
        if (lower.startsWith("x-oss-"))
            store.append({ lower, value.trimmed() });
    }
    std::sort(store.begin(), store.end(), [](const auto& a, const auto& b) { return a.first < b.first; });

    QByteArray text = verb + '\n' + contentMd5 + '\n' + contentType + '\n' + date + '\n';
    for (const auto& [name, value] : store)
        text += name + ':' + value + '\n';
    // The resource ends the text without a newline; adding one would change the signature.
    text += resource.toUtf8();
    return text;
}

QByteArray ObjectStoreSignature::sign(const QString& secret, const QByteArray& stringToSign)
{
    return QMessageAuthenticationCode::hash(stringToSign, secret.toUtf8(), QCryptographicHash::Sha1).toBase64();
}

QByteArray ObjectStoreSignature::authorization(const QString& accessKeyId, const QByteArray& signature)
{
    return QByteArrayLiteral("OSS ") + accessKeyId.toUtf8() + ':' + signature;
}

QByteArray ObjectStoreSignature::httpDate(const QDateTime& time)
{
    // The C locale keeps day and month names English whatever the user's language.
    return QLocale::c().toString(time.toUTC(), QStringLiteral("ddd, dd MMM yyyy hh:mm:ss 'GMT'")).toLatin1();
}
