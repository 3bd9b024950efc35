/*
 * Answers a picture request from memory, then disk, then the network. `fetch` keys each request by
 * address and size and queues its callback; the first callback for a key starts the work and later
 * ones wait for its outcome. Once queued, stored bytes, fetched bytes and failures all end in
 * `decode`, whose watcher fills the memory cache and empties the queue, so a path that skipped it
 * would leave callers waiting. Both maps are touched on the event loop; only the decoding itself
 * runs on a pool thread.
 */
#include "platform/views/FaceImageCache.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QHostAddress>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {
std::unique_ptr<FaceImageCache>& faceSlot()
{
    static std::unique_ptr<FaceImageCache> cache;
    return cache;
}

// The size is asked before the pixels are read, so that scaling can be part of decoding. The
// scaled picture keeps its proportions and covers the asked size: 1000x500 asked at 100x100 gives
// 200x100. A picture no larger either way, or of unknown size, is read as it is.
QImage decodeFaceAt(const QByteArray& bytes, const QSize& size)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize full = reader.size();
    if (full.isValid() && size.isValid() && (full.width() > size.width() || full.height() > size.height()))
        reader.setScaledSize(full.scaled(size, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}
} // namespace

FaceImageCache& FaceImageCache::instance()
{
    if (!faceSlot())
        faceSlot().reset(new FaceImageCache);
    return *faceSlot();
}

// References obtained from `instance` before this call dangle afterwards; the next `instance`
// builds a new cache with the default folder.
void FaceImageCache::resetForTest() { faceSlot().reset(); }

FaceImageCache::FaceImageCache()
    : m_network(new QNetworkAccessManager(this))
    , m_folder(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/faces"))
{
}

bool FaceImageCache::isFetchable(const QUrl& url)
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

// The asked size is not part of the name, so one stored file serves all sizes of a picture.
QString FaceImageCache::diskPath(const QUrl& url) const
{
    return m_folder + QLatin1Char('/')
        + QString::fromLatin1(QCryptographicHash::hash(url.toEncoded(), QCryptographicHash::Sha256).toHex());
}

void FaceImageCache::fetch(const QUrl& url, const QSize& size, std::function<void(const QImage&)> done)
{
    const QString key = url.toString() + QLatin1Char('@') + QString::number(size.width()) + QLatin1Char('x')
        + QString::number(size.height());
    if (m_memory.contains(key) || !isFetchable(url)) {
        // An address that is refused never gets an entry, so `value` yields a null image for it.
        const QImage image = m_memory.value(key);
        QTimer::singleShot(0, this, [done, image] { done(image); });
        return;
    }
    auto& waiting = m_waiting[key];
    waiting.append(std::move(done));
    if (waiting.size() > 1)
        return;
    QFile stored(diskPath(url));
    if (stored.open(QIODevice::ReadOnly) && stored.size() <= MaxBytes) {
        decode(stored.readAll(), key, size);
        return;
    }
    ++m_requests;
    QNetworkRequest request(url);
    request.setTransferTimeout(TimeoutMs);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = m_network->get(request);
    auto tooBig = [reply] { return reply->bytesAvailable() > MaxBytes; };
    // The total is -1 while the length is unknown, hence the checks on what has arrived so far.
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, tooBig](qint64 received, qint64 total) {
        if (received > MaxBytes || total > MaxBytes || tooBig())
            reply->abort();
    });
    const QString path = diskPath(url);
    const QString folder = m_folder;
    connect(reply, &QNetworkReply::finished, this, [this, reply, key, size, path, folder] {
        reply->deleteLater();
        QByteArray bytes;
        // One byte past the limit is enough to tell: 5242880 bytes pass, 5242881 are dropped.
        if (reply->error() == QNetworkReply::NoError && reply->isOpen())
            bytes = reply->read(MaxBytes + 1);
        if (bytes.isEmpty() || bytes.size() > MaxBytes) {
            decode({}, key, size);
            return;
        }
        QDir().mkpath(folder);
        // The file takes its final name only on commit, so a failed write leaves no partial
        // picture for a later `fetch`.
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(bytes);
            file.commit();
        }
        decode(bytes, key, size);
    });
}

void FaceImageCache::decode(const QByteArray& bytes, const QString& key, const QSize& size)
{
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, key] {
        watcher->deleteLater();
        const QImage image = watcher->result();
        // Failures are not remembered, so a later fetch tries again.
        if (!image.isNull())
            m_memory.insert(key, image);
        // Taken out before the callbacks run: one that fetches the same key again finds the
        // picture in memory or, after a failure, starts a new queue.
        const auto callbacks = m_waiting.take(key);
        for (const auto& callback : callbacks)
            callback(image);
    });
    watcher->setFuture(QtConcurrent::run([bytes, size] { return bytes.isEmpty() ? QImage() : decodeFaceAt(bytes, size); }));
}
