#pragma once

#include "app_export.h"

#include <QNetworkRequest>
#include <QString>
#include <QUrl>

// Where the bucket lives. Objects are addressed on the bucket's own host
// ("bucket.endpoint"); `connect`, when set ("127.0.0.1:8444" or a full
// address), is where connections for that host really go, with the Host header
// still naming the bucket, so that a loopback double sees what the store sees.
struct APP_EXPORT ObjectStoreLocation {
    QString bucket;
    QString endpoint;
    QString connect;

    QString bucketHost() const;
    // "https://bucket.endpoint/" + key: the object's public address.
    QString publicUrl(const QString& key) const;
    bool isBucketUrl(const QUrl& url) const;
    // A request for any address; addresses on the bucket's host are pointed
    // at `connect` when it is set.
    QNetworkRequest requestFor(const QUrl& url) const;
    bool isValid() const { return !bucket.isEmpty() && !endpoint.isEmpty(); }
};
