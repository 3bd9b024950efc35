#include "platform/network/SingleSend.h"

#include <QBuffer>
#include <QCoroNetworkReply>
#include <QCoroSignal>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <functional>
#include <utility>

namespace {
const QString WriteLaneName = QStringLiteral("kolvane.singleSend.writes");
const QString ReadLaneName = QStringLiteral("kolvane.singleSend.reads");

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
// found out by the read written into it (`ReadRace`); the others sat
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

QNetworkRequest prepared(const QNetworkRequest& request)
{
    QNetworkRequest manual(request);
    manual.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // HTTP/1.1 only. A read is known to be on a kept connection by the TLS
    // handshake it did not wait for (`ReadRace`); over HTTP/2 the reads that
    // wait together for a new connection share it, and Qt tells only one of
    // them of its handshake: the others, on the new connection too, were
    // taken for reads on a kept one and went twice (three reads on a new
    // connection to a server 2.5 s late reached it five times). One read on
    // each connection is also what lets a copy go on a connection of its own.
    manual.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    return manual;
}

QNetworkReply* sendReadAgain(QNetworkAccessManager& network, const QNetworkRequest& request)
{
    // A manager of its own has no connection yet: the read goes on a new one,
    // made for it and closed after it.
    auto* own = new QNetworkAccessManager(&network);
    QNetworkReply* reply = own->get(prepared(request));
    QObject::connect(reply, &QObject::destroyed, own, &QObject::deleteLater);
    return reply;
}

bool isHttps(const QUrl& url) { return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0; }

// A read, and its copy when it waits on a kept connection: whichever starts
// to answer first is the read's reply, and the other is aborted. Neither is
// given up before the other answers: a server slow on a live connection
// answers the first, sent earlier, and the user waits no longer than for
// it; a connection that died while it sat idle never answers, and the copy,
// on a new connection, does.
class ReadRace : public QObject {
    Q_OBJECT
public:
    ReadRace(QPointer<QNetworkAccessManager> network, QNetworkRequest request,
        std::function<void(QNetworkReply&)> watch)
        : m_network(network)
        , m_lane(readLaneOf(*network))
        , m_request(std::move(request))
        , m_watch(std::move(watch))
        , m_first(SingleSend::send(*network, m_request, "GET"))
    {
        m_stall.setSingleShot(true);
        m_stall.setInterval(SingleSend::FirstByteMs);
        connect(&m_stall, &QTimer::timeout, this, &ReadRace::sendCopy);
        QNetworkReply* first = m_first.get();
        // Only over TLS does Qt tell a new connection from one already open.
        if (isHttps(first->url())) {
            // `encrypted` comes when a TLS handshake made for this request is
            // done, before the request goes out; a request written into a
            // connection already open never gets it. A new connection is not
            // one the server may have dropped: a slow server there is waited
            // for, never asked twice. (`socketStartedConnecting` is no such
            // sign: with several requests waiting, Qt gives it to the last of
            // them for every connection it opens.)
            connect(first, &QNetworkReply::encrypted, this, [this] {
                m_fresh = true;
                m_stall.stop();
            });
            connect(first, &QNetworkReply::requestSent, this, [this] {
                if (!m_fresh && !m_copy && !m_stall.isActive())
                    m_stall.start();
            });
        }
        follow(*first);
    }

    bool isSettled() const { return m_winner != nullptr; }
    ReplyPtr takeWinner() { return std::move(m_winner == m_first.get() ? m_first : m_copy); }

Q_SIGNALS:
    void settled();

private:
    // Watched before the caller's `watch`, which may end the reply at once.
    void follow(QNetworkReply& reply)
    {
        QNetworkReply* raw = &reply;
        // Any part of an answer shows its connection alive.
        connect(raw, &QNetworkReply::metaDataChanged, this, [this, raw] { answered(raw); });
        connect(raw, &QNetworkReply::readyRead, this, [this, raw] { answered(raw); });
        connect(raw, &QNetworkReply::finished, this, [this, raw] { ended(raw); });
        if (m_watch)
            m_watch(reply);
    }

    void sendCopy()
    {
        if (m_winner || m_copy || !m_network)
            return;
        m_copy.reset(sendReadAgain(*m_network, m_request));
        follow(*m_copy);
    }

    QNetworkReply* otherThan(const QNetworkReply* reply) const
    {
        return reply == m_first.get() ? m_copy.get() : m_first.get();
    }

    void answered(QNetworkReply* reply)
    {
        if (m_winner)
            return;
        m_winner = reply;
        m_stall.stop();
        if (reply == m_copy.get()) {
            // The first went into a connection that had died; the others of
            // the reads sat idle as long, and go once no read is on them.
            m_lane.dropWhenFree = true;
        }
        // Qt closes the connection of an aborted request: it is not used again.
        if (QNetworkReply* other = otherThan(reply); other && !other->isFinished())
            other->abort();
        Q_EMIT settled();
    }

    void ended(QNetworkReply* reply)
    {
        if (m_winner)
            return;
        if (reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() != 0) {
            answered(reply);
            return;
        }
        m_stall.stop();
        // Ended without a byte of answer: the other may still answer.
        if (QNetworkReply* other = otherThan(reply); other && !other->isFinished())
            return;
        // Neither answers. The copy's failure, on a connection made for it,
        // tells more than one on a connection taken for dead.
        m_winner = m_copy ? m_copy.get() : m_first.get();
        Q_EMIT settled();
    }

    QPointer<QNetworkAccessManager> m_network;
    ReadLane& m_lane;
    QNetworkRequest m_request;
    std::function<void(QNetworkReply&)> m_watch;
    ReplyPtr m_first;
    ReplyPtr m_copy;
    QTimer m_stall;
    bool m_fresh = false;
    QNetworkReply* m_winner = nullptr;
};
} // namespace

bool SingleSend::isRead(const QByteArray& verb) { return verb.compare("GET", Qt::CaseInsensitive) == 0; }

QCoro::Task<ReplyPtr> SingleSend::read(
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): a reply is not copied
    QPointer<QNetworkAccessManager> network, QNetworkRequest request, std::function<void(QNetworkReply&)> watch)
{
    ReadRace race(network, std::move(request), std::move(watch));
    if (!race.isSettled()) {
        auto settling = qCoro(&race, &ReadRace::settled);
        co_await settling;
    }
    ReplyPtr reply = race.takeWinner();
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
        return sendRead(network, prepared(request));
    return sendWrite(network, prepared(request), verb, std::move(body));
}

QNetworkReply* SingleSend::sendOnce(
    QNetworkAccessManager& network, const QNetworkRequest& request, const QByteArray& verb, QByteArray body)
{
    return sendWrite(network, prepared(request), verb, bufferOf(std::move(body)));
}

void SingleSend::closeIdleConnections(QNetworkAccessManager& network)
{
    network.clearConnectionCache();
    for (const QString& name : { ReadLaneName, WriteLaneName }) {
        if (auto* lane = network.findChild<QNetworkAccessManager*>(name, Qt::FindDirectChildrenOnly))
            lane->clearConnectionCache();
    }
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

#include "SingleSend.moc"
