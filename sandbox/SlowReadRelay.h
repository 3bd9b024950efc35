#pragma once

#include <QObject>
#include <QTcpServer>
#include <QTimer>

// A TCP relay on 127.0.0.1 in front of another local port that reads what clients
// send at a fixed rate, as a slow uplink or a throttling proxy does: a client's
// bytes wait in its socket while the relay takes them bit by bit. Answers go back
// at once. TLS passes through untouched. At a rate of 0 it takes nothing: a path
// that has stalled.
class SlowReadRelay : public QObject {
    Q_OBJECT
public:
    SlowReadRelay(quint16 targetPort, qint64 bytesPerSecond, QObject* parent = nullptr);

    // Port 0 picks a free one. False with a reason on failure.
    bool start(quint16 port = 0, QString* error = nullptr);
    quint16 port() const { return m_server.serverPort(); }

private:
    void accept();

    QTcpServer m_server;
    quint16 m_targetPort;
    qint64 m_bytesPerSecond;
};
