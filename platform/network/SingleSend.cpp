#include "platform/network/SingleSend.h"

#include <QBuffer>
#include <QCoroNetworkReply>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace {
const QString WriteLaneName = QStringLiteral("kolvane.singleSend.writes");
const QString ReadLaneName = QStringLiteral("kolvane.singleSend.reads");
const char* const Stalled = "kolvane.singleSend.stalled";

// Not a QBuffer, on purpose: Qt reads a QBuffer's bytes directly and can
// always start them over.
class ReadOnceBody : public QIODevice {
public:
    explicit ReadOnceBody(std::unique_ptr<QIODevice> source)
        : m_source(std::move(source))
        , m_size(m_source->size() - m_source->pos())
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_size; }
    // Qt asks for the start again only to send the request again.
    bool reset() override { return false; }
    bool seek(qint64 position) override { return position == pos() && QIODevice::seek(position); }

protected:
    qint64 readData(char* data, qint64 maxSize) override { return m_source->read(data, maxSize); }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    std::unique_ptr<QIODevice> m_source;
    qint64 m_size;
};

// The connection the writes of one manager share, one write at a time: with
// never two writes on it at once Qt keeps a single connection there, so the
// time since the last write ended tells how long that connection sat idle.
class WriteLane : public QNetworkAccessManager {
public:
    explicit WriteLane(QNetworkAccessManager* owner)
        : QNetworkAccessManager(owner)
    {
        setObjectName(WriteLaneName);
    }

    bool busy = false;
    QElapsedTimer idleSince;
};

WriteLane& writeLaneOf(QNetworkAccessManager& network)
{
    auto* found = network.findChild<QNetworkAccessManager*>(WriteLaneName, Qt::FindDirectChildrenOnly);
    return found ? *static_cast<WriteLane*>(found) : *new WriteLane(&network);
}

QNetworkReply* sendWrite(QNetworkAccessManager& network, const QNetworkRequest& request, const QByteArray& verb,
    std::unique_ptr<QIODevice> body)
{
    auto* once = new ReadOnceBody(std::move(body));
    WriteLane& lane = writeLaneOf(network);
    QNetworkReply* reply = nullptr;
    if (!lane.busy) {
        // Idle for longer than a server may keep it: the connection is
        // dropped before the write rather than found dead after it.
        if (!lane.idleSince.isValid() || lane.idleSince.hasExpired(SingleSend::IdleReuseMs))
            lane.clearConnectionCache();
        lane.busy = true;
        reply = lane.sendCustomRequest(request, verb, once);
        // Free again when the write ends, or is dropped unfinished.
        auto released = std::make_shared<bool>(false);
        const auto release = [lane = &lane, released] {
            if (std::exchange(*released, true))
                return;
            lane->busy = false;
            lane->idleSince.start();
        };
        QObject::connect(reply, &QNetworkReply::finished, &lane, release);
        QObject::connect(reply, &QObject::destroyed, &lane, release);
    } else {
        // Another write is under way on the lane: this one gets a connection
        // of its own, made for it and closed after it.
        auto* own = new QNetworkAccessManager(&network);
        reply = own->sendCustomRequest(request, verb, once);
        QObject::connect(reply, &QObject::destroyed, own, &QObject::deleteLater);
    }
    once->setParent(reply);
    return reply;
}

// The connections the reads of one manager share, kept alive between reads
// as a browser keeps them: a new TCP and TLS connection costs a read two
// round trips more. A connection the server dropped while it sat idle is
// found out by the read written into it (`limitFirstByte`); the others sat
// idle as long, so they are dropped once no read is under way on them
// (dropping them drops the reads on them too).
class ReadLane : public QNetworkAccessManager {
public:
    explicit ReadLane(QNetworkAccessManager* owner)
        : QNetworkAccessManager(owner)
    {
        setObjectName(ReadLaneName);
    }

    int underWay = 0;
    bool dropWhenFree = false;

    // How long the server took to start its last answers (from the request's
    // end to the first byte), on any connection. A read on a kept connection
    // is given up only well after the server's usual time: a server that is
    // slow all the time is waited for, not asked twice.
    void answered(qint64 ms)
    {
        m_recentFirstBytes.append(ms);
        while (m_recentFirstBytes.size() > RecentAnswers)
            m_recentFirstBytes.removeFirst();
    }
    int firstByteLimit(const QNetworkRequest& request) const
    {
        qint64 slowest = 0;
        for (qint64 ms : m_recentFirstBytes)
            slowest = std::max(slowest, ms);
        qint64 limit = std::max<qint64>(SingleSend::FirstByteMs, 2 * slowest);
        // Given up before the request's own time limit ends it, or the read
        // would fail where a second try could still answer.
        if (const int transfer = request.transferTimeout(); transfer > 0)
            limit = std::min<qint64>(limit, std::max(SingleSend::FirstByteMs, transfer - FirstByteMargin));
        return int(limit);
    }

    void forgetAnswers() { m_recentFirstBytes.clear(); }

private:
    static constexpr int RecentAnswers = 8;
    static constexpr int FirstByteMargin = 500;
    QList<qint64> m_recentFirstBytes;
};

ReadLane& readLaneOf(QNetworkAccessManager& network)
{
    auto* found = network.findChild<QNetworkAccessManager*>(ReadLaneName, Qt::FindDirectChildrenOnly);
    return found ? *static_cast<ReadLane*>(found) : *new ReadLane(&network);
}

QNetworkReply* sendRead(QNetworkAccessManager& network, const QNetworkRequest& request)
{
    ReadLane& lane = readLaneOf(network);
    if (lane.underWay == 0 && lane.dropWhenFree) {
        lane.clearConnectionCache();
        lane.dropWhenFree = false;
    }
    ++lane.underWay;
    // No body: a GET announces none (no "Content-Length: 0"), and Qt may send
    // it again by itself.
    QNetworkReply* reply = lane.get(request);
    // Counted until the read ends, or is dropped unfinished.
    auto ended = std::make_shared<bool>(false);
    const auto end = [lane = &lane, ended] {
        if (std::exchange(*ended, true))
            return;
        --lane->underWay;
    };
    QObject::connect(reply, &QNetworkReply::finished, &lane, end);
    QObject::connect(reply, &QObject::destroyed, &lane, end);
    return reply;
}

std::unique_ptr<QIODevice> bufferOf(QByteArray bytes)
{
    auto buffer = std::make_unique<QBuffer>();
    buffer->setData(std::move(bytes));
    buffer->open(QIODevice::ReadOnly);
    return buffer;
}

QNetworkRequest withoutQtRedirects(const QNetworkRequest& request)
{
    QNetworkRequest manual(request);
    manual.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    return manual;
}

// Tells `lane` when the first byte of `reply`'s answer came, counted from
// the request's end.
void timeFirstByte(QNetworkReply& reply, ReadLane& lane)
{
    QNetworkReply* watched = &reply;
    auto sent = std::make_shared<QElapsedTimer>();
    QObject::connect(watched, &QNetworkReply::requestSent, watched, [sent] { sent->start(); });
    const auto first = [sent, lane = QPointer<ReadLane>(&lane)] {
        if (!sent->isValid() || !lane)
            return;
        lane->answered(sent->elapsed());
        sent->invalidate();
    };
    QObject::connect(watched, &QNetworkReply::metaDataChanged, watched, first);
    QObject::connect(watched, &QNetworkReply::readyRead, watched, first);
}

void limitFirstByte(QNetworkReply& reply, ReadLane& lane)
{
    timeFirstByte(reply, lane);
    // Only over TLS does Qt tell a new connection from one already open.
    if (reply.url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        return;
    QNetworkReply* watched = &reply;
    auto* timer = new QTimer(watched);
    timer->setSingleShot(true);
    timer->setInterval(lane.firstByteLimit(reply.request()));
    // `encrypted` comes when a TLS handshake made for this request is done,
    // before the request goes out; a request written into a connection
    // already open never gets it. A new connection is not one the server may
    // have dropped: a slow server there is waited for, never asked twice.
    // (`socketStartedConnecting` is no such sign: with several requests
    // waiting, Qt gives it to the last of them for every connection it opens.)
    auto fresh = std::make_shared<bool>(false);
    QObject::connect(watched, &QNetworkReply::encrypted, timer, [timer, fresh] {
        *fresh = true;
        timer->stop();
    });
    QObject::connect(watched, &QNetworkReply::requestSent, timer, [timer, fresh] {
        if (!*fresh && !timer->isActive())
            timer->start();
    });
    // Any part of an answer shows the connection alive.
    QObject::connect(watched, &QNetworkReply::metaDataChanged, timer, &QTimer::stop);
    QObject::connect(watched, &QNetworkReply::readyRead, timer, &QTimer::stop);
    QObject::connect(watched, &QNetworkReply::finished, timer, &QTimer::stop);
    QObject::connect(timer, &QTimer::timeout, watched, [watched, lane = QPointer<ReadLane>(&lane)] {
        watched->setProperty(Stalled, true);
        if (lane)
            lane->dropWhenFree = true;
        // Qt closes the connection of an aborted request: it is not used again.
        watched->abort();
    });
}

bool stalledOnOpenConnection(const QNetworkReply& reply) { return reply.property(Stalled).toBool(); }

QNetworkReply* sendReadAgain(QNetworkAccessManager& network, const QNetworkRequest& request)
{
    // A manager of its own has no connection yet: the read goes on a new one,
    // made for it and closed after it.
    auto* own = new QNetworkAccessManager(&network);
    QNetworkReply* reply = own->get(withoutQtRedirects(request));
    QObject::connect(reply, &QObject::destroyed, own, &QObject::deleteLater);
    return reply;
}
} // namespace

bool SingleSend::isRead(const QByteArray& verb) { return verb.compare("GET", Qt::CaseInsensitive) == 0; }

QCoro::Task<ReplyPtr> SingleSend::read(
    QPointer<QNetworkAccessManager> network, QNetworkRequest request, std::function<void(QNetworkReply&)> watch)
{
    ReplyPtr reply(send(*network, request, "GET"));
    ReadLane& lane = readLaneOf(*network);
    limitFirstByte(*reply, lane);
    if (watch)
        watch(*reply);
    co_await qCoro(reply.get()).waitForFinished();
    if (!stalledOnOpenConnection(*reply) || !network)
        co_return reply;
    reply.reset(sendReadAgain(*network, request));
    timeFirstByte(*reply, lane);
    if (watch)
        watch(*reply);
    co_await qCoro(reply.get()).waitForFinished();
    co_return reply;
}

QNetworkReply* SingleSend::send(
    QNetworkAccessManager& network, const QNetworkRequest& request, const QByteArray& verb, QByteArray body)
{
    return send(network, request, verb, bufferOf(std::move(body)));
}

QNetworkReply* SingleSend::send(QNetworkAccessManager& network, const QNetworkRequest& request, const QByteArray& verb,
    std::unique_ptr<QIODevice> body)
{
    if (isRead(verb))
        return sendRead(network, withoutQtRedirects(request));
    return sendWrite(network, withoutQtRedirects(request), verb, std::move(body));
}

QNetworkReply* SingleSend::sendOnce(
    QNetworkAccessManager& network, const QNetworkRequest& request, const QByteArray& verb, QByteArray body)
{
    return sendWrite(network, withoutQtRedirects(request), verb, bufferOf(std::move(body)));
}

void SingleSend::closeIdleConnections(QNetworkAccessManager& network)
{
    network.clearConnectionCache();
    for (const QString& name : { ReadLaneName, WriteLaneName }) {
        if (auto* lane = network.findChild<QNetworkAccessManager*>(name, Qt::FindDirectChildrenOnly))
            lane->clearConnectionCache();
    }
    if (auto* reads = network.findChild<QNetworkAccessManager*>(ReadLaneName, Qt::FindDirectChildrenOnly))
        static_cast<ReadLane*>(reads)->forgetAnswers();
}

std::optional<QUrl> SingleSend::redirectTarget(const QNetworkReply& reply)
{
    const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 301 && status != 302 && status != 303 && status != 307 && status != 308)
        return std::nullopt;
    const QByteArray location = reply.rawHeader("Location");
    if (location.isEmpty())
        return std::nullopt;
    const QUrl target = reply.url().resolved(QUrl::fromEncoded(location, QUrl::StrictMode));
    if (!target.isValid() || target.host().isEmpty())
        return std::nullopt;
    const QString from = reply.url().scheme().toLower();
    const QString to = target.scheme().toLower();
    if (to != QLatin1String("https") && !(to == QLatin1String("http") && from == QLatin1String("http")))
        return std::nullopt;
    return target;
}
