#pragma once

#include "app_export.h"

#include <QHash>
#include <QImage>
#include <QObject>
#include <QUrl>

#include <functional>

class QNetworkAccessManager;

// Pictures from addresses that peers chose (face pictures, covers), one cache for the
// process. Only https (plain http to a loopback host) is fetched, at most 5 MiB within
// 10 s; the picture is decoded off the event loop at the size asked and kept in
// memory and, as fetched, on disk under a hash of the address. Any failure answers
// a null image.
class APP_EXPORT FaceImageCache : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 MaxBytes = 5 * 1024 * 1024;
    static constexpr int TimeoutMs = 10000;

    static FaceImageCache& instance();
    static void resetForTest();

    static bool isFetchable(const QUrl& url);
    // `done` runs on the event loop, never inside this call.
    void fetch(const QUrl& url, const QSize& size, std::function<void(const QImage&)> done);
    // Where the fetched bytes are kept (default: the user's cache folder).
    void setDiskFolder(const QString& folder) { m_folder = folder; }
    int networkRequestCount() const { return m_requests; }

private:
    FaceImageCache();
    QString diskPath(const QUrl& url) const;
    void decode(const QByteArray& bytes, const QString& key, const QSize& size);

    QNetworkAccessManager* m_network;
    QString m_folder;
    QHash<QString, QImage> m_memory;
    QHash<QString, QList<std::function<void(const QImage&)>>> m_waiting;
    int m_requests = 0;
};
