/*
 * Sends a file as an HTTP PUT over a plain or TLS socket, and gives up when nothing has moved for
 * too long. put() creates the object, starts it and waits for finished(). Once connected,
 * sendHead() writes the request head and pump() feeds the file in chunks as the buffers drain,
 * while read() collects the answer. A timer calls check(), which works out progress and silence
 * from the bytes still queued, the kernel's included. All paths lead to end(), where the first
 * call decides the outcome.
 */
#include "platform/chat/net/ChatFileUpload.h"

#include <QCoroSignal>
#include <QSslConfiguration>
#include <QSslSocket>

#include <linux/sockios.h>
#include <sys/ioctl.h>

#include <algorithm>

namespace {
// Bytes given to the socket at a time, and at most held in its own buffers.
constexpr qint64 ChunkBytes = 64 * 1024;
// How often the send queue is looked at.
constexpr int CheckMs = 250;

// Bytes the kernel holds for the connection: not yet sent, or sent and not yet acknowledged.
qint64 kernelQueue(qintptr descriptor)
{
    int pending = 0;
    // A missing descriptor or a failed query counts as an empty queue.
    if (descriptor < 0 || ::ioctl(int(descriptor), SIOCOUTQ, &pending) != 0)
        return 0;
    return pending;
}
} // namespace

QCoro::Task<ChatFileUpload::Outcome> ChatFileUpload::put(QObject* owner, QUrl url, QString path,
    QList<QSslCertificate> extraCertificates, int silenceMs, std::function<void(qint64, qint64)> progress)
{
    QPointer<ChatFileUpload> upload = new ChatFileUpload(
        owner, std::move(url), std::move(path), std::move(extraCertificates), silenceMs, std::move(progress));
    upload->start();
    // start() can end at once, for instance when the file won't open. finished() has then already
    // been emitted, and waiting for it would never return.
    if (!upload->m_done) {
        auto ended = qCoro(upload.data(), &ChatFileUpload::finished);
        co_await ended;
    }
    const Outcome outcome = upload->m_outcome;
    // The coroutine may resume from inside finished(), so the object must not be deleted on the
    // spot.
    upload->deleteLater();
    co_return outcome;
}

ChatFileUpload::ChatFileUpload(QObject* owner, QUrl url, QString path, QList<QSslCertificate> extraCertificates,
    int silenceMs, std::function<void(qint64, qint64)> progress)
    : QObject(owner)
    , m_url(std::move(url))
    , m_file(path)
    , m_extra(std::move(extraCertificates))
    , m_silenceMs(std::max(1, silenceMs))
    , m_progress(std::move(progress))
{
    m_tick.setInterval(CheckMs);
    connect(&m_tick, &QTimer::timeout, this, &ChatFileUpload::check);
}

void ChatFileUpload::start()
{
    if (!m_file.open(QIODevice::ReadOnly)) {
        end(0);
        return;
    }
    const bool secure = m_url.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0;
    if (secure) {
        auto* socket = new QSslSocket(this);
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        if (!m_extra.isEmpty())
            tls.addCaCertificates(m_extra);
        socket->setSslConfiguration(tls);
        // encrypted() comes after the TLS handshake, so neither the head nor file data is written
        // before it.
        connect(socket, &QSslSocket::encrypted, this, &ChatFileUpload::sendHead);
        // pump() also counts encrypted bytes, so it has to be called again when those drain.
        connect(socket, &QSslSocket::encryptedBytesWritten, this, &ChatFileUpload::pump);
        m_socket = socket;
    } else {
        m_socket = new QTcpSocket(this);
        connect(m_socket, &QTcpSocket::connected, this, &ChatFileUpload::sendHead);
    }
    connect(m_socket, &QTcpSocket::bytesWritten, this, &ChatFileUpload::pump);
    connect(m_socket, &QTcpSocket::readyRead, this, &ChatFileUpload::read);
    // Closed or failed before an answer was read whole (a refused certificate too: never ignored).
    connect(m_socket, &QTcpSocket::disconnected, this, [this] {
        // The answer may still sit in the socket's buffer. If read() finds it whole, it ends with
        // the real status and the end(0) after it does nothing.
        read();
        end(0);
    });
    connect(m_socket, &QTcpSocket::errorOccurred, this, [this] {
        read();
        end(0);
    });
    // The clock runs from before the connection is made, so a host that never responds also ends
    // as silent.
    m_sinceMoved.start();
    m_tick.start();
    const QString host = m_url.host();
    if (secure)
        static_cast<QSslSocket*>(m_socket)->connectToHostEncrypted(host, quint16(m_url.port(443)));
    else
        m_socket->connectToHost(host, quint16(m_url.port(80)));
}

void ChatFileUpload::sendHead()
{
    if (m_done || m_headSent)
        return;
    // The request line needs the encoded form: path "/a b" with query "k=1" becomes "/a%20b?k=1".
    QByteArray target = m_url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (m_url.hasQuery())
        target += '?' + m_url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = m_url.host(QUrl::FullyEncoded).toLatin1();
    // port() is -1 when the address names none; the Host line then holds the name alone.
    if (m_url.port() > 0)
        host += ':' + QByteArray::number(m_url.port());
    const QByteArray head = "PUT " + target + " HTTP/1.1\r\nHost: " + host
        + "\r\nContent-Type: application/octet-stream\r\nContent-Length: " + QByteArray::number(m_file.size())
        + "\r\nConnection: close\r\n\r\n";
    m_headSent = true;
    // Kept so that check() can leave the head out of the file's progress.
    m_headBytes = head.size();
    m_written += m_socket->write(head);
    pump();
}

void ChatFileUpload::pump()
{
    if (m_done || !m_headSent)
        return;
    auto* secure = qobject_cast<QSslSocket*>(m_socket);
    while (!m_file.atEnd()) {
        // Limits memory for large files: at 65536 bytes held or more the loop returns, and a later
        // written signal or timer tick carries on.
        const qint64 held = m_socket->bytesToWrite() + (secure ? secure->encryptedBytesToWrite() : 0);
        if (held >= ChunkBytes)
            return;
        const QByteArray chunk = m_file.read(ChunkBytes);
        // Not at the end, yet nothing could be read: the announced Content-Length can't be met, so
        // the upload ends.
        if (chunk.isEmpty()) {
            end(0);
            return;
        }
        m_written += m_socket->write(chunk);
    }
}

void ChatFileUpload::read()
{
    if (m_done || m_socket->bytesAvailable() <= 0)
        return;
    // An answer may come in pieces; they gather here until the blank line that closes its headers.
    // The body is not waited for.
    m_answer += m_socket->readAll();
    m_sinceMoved.restart();
    const qsizetype headEnd = m_answer.indexOf("\r\n\r\n");
    if (headEnd < 0)
        return;
    // "HTTP/1.1 201 Created"
    const QList<QByteArray> statusLine = m_answer.left(m_answer.indexOf("\r\n")).split(' ');
    bool numeric = false;
    // The example splits into three parts, the second giving 201; a line of another form gives 0.
    const int status
        = statusLine.size() >= 2 && statusLine.first().startsWith("HTTP/1.") ? statusLine.at(1).toInt(&numeric) : 0;
    end(numeric ? status : 0);
}

qint64 ChatFileUpload::queued() const
{
    auto* secure = qobject_cast<QSslSocket*>(m_socket);
    // Written bytes can wait in three places: the socket's buffer, the TLS layer's encrypted
    // buffer and the kernel's send queue.
    return m_socket->bytesToWrite() + (secure ? secure->encryptedBytesToWrite() : 0)
        + kernelQueue(m_socket->socketDescriptor());
}

void ChatFileUpload::check()
{
    if (m_done)
        return;
    // Done before measuring, so bytes written now show up in m_written and count as movement.
    pump();
    const qint64 waiting = queued();
    // Bytes left this machine since the last look: the queue shrank, or took more.
    if (m_lastQueued < 0 || waiting < m_lastQueued || m_written != m_lastWritten)
        m_sinceMoved.restart();
    m_lastQueued = waiting;
    m_lastWritten = m_written;
    if (m_headSent && m_progress) {
        const qint64 total = m_file.size();
        // With a head of 200 bytes, 65736 written and 20000 waiting, 45536 bytes of the file have
        // gone. The clamp is needed because `waiting` can include TLS overhead, and while the head
        // itself waits the result is negative.
        const qint64 sent = std::clamp<qint64>(m_written - m_headBytes - waiting, 0, total);
        if (sent != m_reported) {
            m_reported = sent;
            m_progress(sent, total);
        }
    }
    if (m_sinceMoved.elapsed() > m_silenceMs)
        end(0, true);
}

void ChatFileUpload::end(int status, bool silent)
{
    // Several signals can report the same ending; only the first call counts.
    if (m_done)
        return;
    // Set before the callbacks below, so a call that comes back into this object returns early.
    m_done = true;
    m_tick.stop();
    m_outcome.status = status;
    m_outcome.silent = silent;
    // Taken whole: the last share may have gone between two looks.
    const qint64 total = m_file.size();
    if (m_outcome.ok() && m_progress && m_reported != total) {
        m_reported = total;
        m_progress(total, total);
    }
    if (m_socket) {
        // abort() can emit disconnected(), so this object's connections are cut first.
        disconnect(m_socket, nullptr, this, nullptr);
        m_socket->abort();
    }
    // Comes last because put() reads m_outcome as soon as it resumes.
    Q_EMIT finished();
}
