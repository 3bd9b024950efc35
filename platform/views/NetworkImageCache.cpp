/*
 * Answers picture requests from memory first and otherwise from a network manager that has a disk
 * cache behind it. Loads of one address are joined: the first starts the transfer, later ones only
 * add themselves to m_waiting, and the finished handler takes out the whole list at once. A failed
 * transfer empties the list too, so the next load() tries again. The maps have no lock, so calls
 * belong on the object's own thread.
 */
#include "platform/views/NetworkImageCache.h"

#include <QDir>
#include <QHostAddress>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkReply>
#include <QStandardPaths>
#include <QTimer>

namespace kolvane::views {

namespace {
constexpr qint64 MaxPictureBytes = 20 * 1024 * 1024;
}

NetworkImageCache& NetworkImageCache::instance()
{
    // Never deleted, so no pixmap or network object is torn down during static destruction, when
    // the application object may be gone.
    static NetworkImageCache* cache = new NetworkImageCache;
    return *cache;
}

NetworkImageCache::NetworkImageCache(QObject* parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
{
    setCacheDirectory(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/pictures"));
}

void NetworkImageCache::setCacheDirectory(const QString& directory)
{
    auto* disk = new QNetworkDiskCache(m_network);
    QDir().mkpath(directory);
    disk->setCacheDirectory(directory);
    disk->setMaximumCacheSize(100 * 1024 * 1024);
    // The manager takes ownership of the new cache and deletes the one it replaces.
    m_network->setCache(disk);
}

void NetworkImageCache::resetForTest(const QString& cacheDirectory)
{
    m_memory.clear();
    m_waiting.clear();
    setCacheDirectory(cacheDirectory);
}

bool NetworkImageCache::isFetchable(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    if (url.host() == QLatin1String("localhost"))
        return true;
    const QHostAddress address(url.host());
    return !address.isNull() && address.isLoopback();
}

void NetworkImageCache::load(const QUrl& url, QObject* receiver, Callback callback)
{
    if (!isFetchable(url) || !callback)
        return;
    const auto found = m_memory.constFind(url);
    if (found != m_memory.constEnd()) {
        const QPixmap picture = *found;
        // Even a memory hit answers through the event loop, so the callback never runs inside
        // load(). With the receiver as context, its destruction cancels the call.
        QTimer::singleShot(0, receiver, [callback, picture] { callback(picture); });
        return;
    }
    // Must be read before the append, because operator[] creates the entry.
    const bool already = m_waiting.contains(url);
    m_waiting[url].append(Waiter { receiver, std::move(callback) });
    if (already)
        return;
    QNetworkRequest request = m_requestFactory ? m_requestFactory(url) : QNetworkRequest(url);
    // Set after the factory has run, so these settings hold for its requests as well.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::PreferCache);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(15000);
    QNetworkReply* reply = m_network->get(request);
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        // Aborting still emits finished, with an error, so the handler below clears the waiters.
        if (received > MaxPictureBytes)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        QPixmap picture;
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() == QNetworkReply::NoError && status >= 200 && status < 300)
            picture.loadFromData(reply->readAll());
        // Taken out before the callbacks run, so one that calls load() again cannot change the
        // list being walked.
        const QList<Waiter> waiters = m_waiting.take(url);
        if (picture.isNull())
            return;
        m_memory.insert(url, picture);
        for (const Waiter& w : waiters)
            if (w.receiver)
                w.callback(picture);
    });
}

} // namespace kolvane::views
