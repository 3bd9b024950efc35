#pragma once

#include "app_export.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>

// The store's header signature (its version 1): Base64 of HMAC-SHA1, keyed
// with the access key secret, over the request's verb, content MD5, content
// type, date, its "x-oss-" headers (lower-case names, sorted, "name:value" a
// line) and the resource "/bucket/key". Client and loopback double both sign
// through here, so a difference between them can only come from the wire.
class APP_EXPORT ObjectStoreSignature {
public:
    using Headers = QList<QPair<QByteArray, QByteArray>>;

    static QByteArray stringToSign(const QByteArray& verb, const QByteArray& contentMd5, const QByteArray& contentType,
        const QByteArray& date, const Headers& headers, const QString& resource);
    static QByteArray sign(const QString& secret, const QByteArray& stringToSign);
    // "OSS <id>:<signature>"
    static QByteArray authorization(const QString& accessKeyId, const QByteArray& signature);
    // The HTTP date form, always in GMT: "Tue, 05 Mar 2024 08:01:02 GMT".
    static QByteArray httpDate(const QDateTime& time);
};
