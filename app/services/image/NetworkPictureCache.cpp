#include "services/image/NetworkPictureCache.h"

#include "services/core/TlsTrust.h"
#include "services/upload/ObjectStoreSettings.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCoroTask>
#include <QFutureWatcher>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QtConcurrent>

#include <coroutine>
#include <memory>

namespace {
struct FetchWait {
    std::coroutine_handle<> waiting;
    bool over = false;
    QMetaObject::Connection fired;
    QMetaObject::Connection gone;
};

// Until `object` sends `signal`, or goes without sending it: the cache's
// network manager takes its replies and decodings along when the application
// ends, and a fetch waiting on one of them must still end rather than stay
// suspended for good. The signal is taken on a later turn of the loop (never
// inside the reply's own call); the object's end at once, as nothing of it is
// left to wait for. Named where it is awaited: a temporary of a co_await
// expression is destroyed twice by g++ 12.
template <class Object, class Signal> class FetchStep {
public:
    FetchStep(Object* object, Signal signal)
        : m_object(object)
        , m_signal(signal)
    {
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        m_wait->waiting = waiting;
        const std::shared_ptr<FetchWait> wait = m_wait;
        const auto end = [wait] {
            if (wait->over)
                return;
            wait->over = true;
            QObject::disconnect(wait->fired);
            QObject::disconnect(wait->gone);
            wait->waiting.resume();
        };
        wait->fired = QObject::connect(m_object, m_signal, m_object, end, Qt::QueuedConnection);
        wait->gone = QObject::connect(m_object, &QObject::destroyed, end);
    }

    void await_resume() const noexcept { }

private:
    Object* m_object;
    Signal m_signal;
    std::shared_ptr<FetchWait> m_wait = std::make_shared<FetchWait>();
};

QCoro::Task<> fetchAndDecode(QNetworkAccessManager* network, QString url, QSize size, std::function<void(QImage, bool)> done)
{
    // The bucket's pictures go where the store really answers (a loopback double).
    QNetworkRequest request = ObjectStoreSettings::location().requestFor(QUrl(url));
    request.setTransferTimeout(10000);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    const QPointer<QNetworkReply> reply = network->get(request);
    // Refuses a picture that would not fit the limit before it is all read.
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        if (received > NetworkPictureCache::MaxBytes || total > NetworkPictureCache::MaxBytes)
            reply->abort();
    });
    FetchStep answered(reply.data(), &QNetworkReply::finished);
    co_await answered;
    if (!reply) {
        done(QImage(), false);
        co_return;
    }
    reply->deleteLater();
    const bool ok = reply->error() == QNetworkReply::NoError && reply->isOpen();
    const QByteArray bytes = ok ? reply->readAll() : QByteArray();
    if (bytes.isEmpty()) {
        done(QImage(), false);
        co_return;
    }
    // Owned by the network manager, so that it goes with the cache as a reply does.
    const QPointer<QFutureWatcher<QImage>> decoding = new QFutureWatcher<QImage>(network);
    FetchStep decoded(decoding.data(), &QFutureWatcherBase::finished);
    decoding->setFuture(QtConcurrent::run(&NetworkPictureCache::decodeToFill, bytes, size));
    co_await decoded;
    if (!decoding) {
        done(QImage(), false);
        co_return;
    }
    decoding->deleteLater();
    const QImage image = decoding->result();
    done(image, !image.isNull());
}
} // namespace

NetworkPictureCache& NetworkPictureCache::instance()
{
    static NetworkPictureCache* cache = new NetworkPictureCache;
    return *cache;
}

NetworkPictureCache::NetworkPictureCache()
    : QObject(QCoreApplication::instance())
{
    m_pictures.setMaxCost(BudgetBytes);
}

NetworkPictureCache::~NetworkPictureCache() { closeNetwork(); }

void NetworkPictureCache::closeNetwork()
{
    m_closed = true;
    m_queue.clear();
    if (!m_network)
        return;
    // The downloads still running end now, before the network manager goes
    // (one destroyed mid-download leaves its connection's parts behind), as
    // failures nobody hears of.
    const QList<QNetworkReply*> running = m_network->findChildren<QNetworkReply*>();
    for (QNetworkReply* reply : running)
        reply->abort();
    QNetworkAccessManager* network = m_network;
    m_network = nullptr;
    delete network;
}

QString NetworkPictureCache::keyOf(const QString& url, const QSize& size)
{
    return QStringLiteral("%1x%2 ").arg(size.width()).arg(size.height()) + url;
}

QImage NetworkPictureCache::picture(const QString& url, const QSize& size)
{
    if (url.isEmpty() || size.isEmpty())
        return QImage();
    const QString key = keyOf(url, size);
    if (QImage* found = m_pictures.object(key))
        return *found;
    if (m_failed.contains(key) || m_pending.contains(key))
        return QImage();
    if (!TlsTrust::isAcceptableUrl(QUrl(url))) {
        m_failed.insert(key, true);
        return QImage();
    }
    m_pending.insert(key, true);
    m_queue.push_back(Request { url, size });
    pump();
    return QImage();
}

bool NetworkPictureCache::hasFailed(const QString& url, const QSize& size) const
{
    return m_failed.contains(keyOf(url, size));
}

void NetworkPictureCache::pump()
{
    while (!m_closed && m_running < MaxParallel && !m_queue.empty()) {
        Request next = m_queue.front();
        m_queue.pop_front();
        load(std::move(next));
    }
}

void NetworkPictureCache::load(Request request)
{
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        // Among the application's last clean-ups, while the application
        // object still exists: its TLS connections reach for it when they
        // close, and the cache itself goes only after it.
        qAddPostRoutine([] { instance().closeNetwork(); });
    }
    ++m_running;
    const quint64 epoch = m_epoch;
    QPointer<NetworkPictureCache> self(this);
    const QString key = keyOf(request.url, request.size);
    const QString url = request.url;
    fetchAndDecode(m_network, request.url, request.size, [self, epoch, key, url](QImage image, bool ok) {
        if (!self || self->m_epoch != epoch)
            return;
        --self->m_running;
        self->m_pending.remove(key);
        if (ok) {
            const int cost = static_cast<int>(image.sizeInBytes());
            self->m_pictures.insert(key, new QImage(std::move(image)), cost);
        } else
            self->m_failed.insert(key, true);
        Q_EMIT self->ready(url);
        self->pump();
    });
}

QImage NetworkPictureCache::decodeToFill(const QByteArray& bytes, const QSize& size)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    if (full.isValid() && !full.isEmpty()) {
        // Decode straight to the smallest size that still fills the target:
        // JPEG then scales inside the decoder.
        const QSize scaled = full.scaled(size, Qt::KeepAspectRatioByExpanding);
        if (scaled.width() < full.width())
            reader.setScaledSize(scaled);
    }
    QImage image = reader.read();
    if (image.isNull())
        return QImage();
    if (image.size() != size) {
        image = image.scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        const QPoint corner((image.width() - size.width()) / 2, (image.height() - size.height()) / 2);
        image = image.copy(QRect(corner, size));
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

void NetworkPictureCache::resetForTest()
{
    ++m_epoch;
    m_pictures.clear();
    m_pending.clear();
    m_failed.clear();
    m_queue.clear();
    m_running = 0;
}
