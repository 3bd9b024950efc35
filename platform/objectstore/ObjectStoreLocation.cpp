/*
 * Builds the bucket's addresses and, when `connect` is set, redirects requests for the bucket's
 * host there while other addresses pass unchanged.
 */
#include "platform/objectstore/ObjectStoreLocation.h"

QString ObjectStoreLocation::bucketHost() const { return bucket + QLatin1Char('.') + endpoint; }

QString ObjectStoreLocation::publicUrl(const QString& key) const
{
    return QStringLiteral("https://") + bucketHost() + QLatin1Char('/') + key;
}

bool ObjectStoreLocation::isBucketUrl(const QUrl& url) const
{
    return isValid() && url.host().compare(bucketHost(), Qt::CaseInsensitive) == 0;
}

QNetworkRequest ObjectStoreLocation::requestFor(const QUrl& url) const
{
    if (connect.isEmpty() || !isBucketUrl(url))
        return QNetworkRequest(url);
    const QUrl via
        = connect.contains(QStringLiteral("://")) ? QUrl(connect) : QUrl(QStringLiteral("https://") + connect);
    QUrl target = url;
    target.setScheme(via.scheme());
    target.setHost(via.host());
    // port() is -1 when `connect` names none, which selects the scheme's default.
    target.setPort(via.port());
    QNetworkRequest request(target);
    request.setRawHeader("Host", bucketHost().toUtf8());
    // HTTP/2 would name the host in its own pseudo-header instead.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    return request;
}
