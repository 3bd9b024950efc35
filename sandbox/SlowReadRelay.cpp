/*
 * Puts a local socket between each client and the target port and slows only the client's sending
 * side. A timer moves a small share of the client's bytes on each tick, while answers are written
 * back as they arrive. The slowing comes from back-pressure: small receive buffers fill up, and
 * TCP then holds the client back. Each connection has its own target socket and timer, both
 * children of the client socket, so they go when it is deleted.
 */
#include "SlowReadRelay.h"

#include <QPointer>
#include <QTcpSocket>

#include <algorithm>

namespace {
// Bytes are taken from a client this often.
constexpr int TickMs = 50;
} // namespace

SlowReadRelay::SlowReadRelay(quint16 targetPort, qint64 bytesPerSecond, QObject* parent)
    : QObject(parent)
    , m_targetPort(targetPort)
    , m_bytesPerSecond(std::max<qint64>(0, bytesPerSecond))
{
    connect(&m_server, &QTcpServer::newConnection, this, &SlowReadRelay::accept);
}

bool SlowReadRelay::start(quint16 port, QString* error)
{
    if (m_server.listen(QHostAddress::LocalHost, port))
        return true;
    if (error)
        *error = QStringLiteral("slow relay could not listen: ") + m_server.errorString();
    return false;
}

void SlowReadRelay::accept()
{
    while (QTcpSocket* client = m_server.nextPendingConnection()) {
        // At 1000 bytes a second a tick moves 50 bytes. Rates from 1 to 19 would round down to 0
        // and look stalled, so they move 1 byte, which is 20 a second. The buffer size below also
        // needs at least 1, because Qt takes 0 as unlimited.
        const qint64 perTick = m_bytesPerSecond > 0 ? std::max<qint64>(1, m_bytesPerSecond * TickMs / 1000) : 0;
        // Qt's own buffer holds one tick's bytes; the rest waits in the sockets.
        client->setReadBufferSize(std::max<qint64>(perTick, 1));
        client->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, int(std::max<qint64>(perTick, 4096)));
        auto* target = new QTcpSocket(client);
        auto* tick = new QTimer(client);
        QPointer<QTcpSocket> clientSide(client);
        connect(target, &QTcpSocket::readyRead, client, [client, target] { client->write(target->readAll()); });
        connect(tick, &QTimer::timeout, client, [client, target, perTick] {
            if (perTick > 0 && target->state() == QAbstractSocket::ConnectedState && client->bytesAvailable() > 0)
                target->write(client->read(perTick));
        });
        // disconnectFromHost first writes out what is still queued for the client, so the end of
        // an answer gets through.
        const auto hangUp = [clientSide] {
            if (clientSide)
                clientSide->disconnectFromHost();
        };
        connect(target, &QTcpSocket::disconnected, client, hangUp);
        connect(target, &QTcpSocket::errorOccurred, client, hangUp);
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        target->connectToHost(QHostAddress::LocalHost, m_targetPort);
        tick->start(TickMs);
    }
}
