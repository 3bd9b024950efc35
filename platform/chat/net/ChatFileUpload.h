#pragma once

#include "app_export.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QSslCertificate>
#include <QTimer>
#include <QUrl>

#include <functional>

class QTcpSocket;

// One file PUT to an upload address (https, or plain http to this machine) on a
// connection of its own, limited by silence on the wire rather than by its length:
// it is given up only when, for `silenceMs`, no byte of it has left this machine
// and no byte of the answer has come. A file's last bytes may wait long in the
// socket's send queue on a slow link; they count as moving while that queue
// shrinks, which is why the upload keeps its socket to itself.
class APP_EXPORT ChatFileUpload : public QObject {
    Q_OBJECT
public:
    struct Outcome {
        // The HTTP status of the answer; 0 when none came.
        int status = 0;
        // Given up for its silence.
        bool silent = false;
        bool ok() const { return status >= 200 && status < 300; }
    };
    // `progress` hears the bytes of the file that have left this machine. The upload
    // goes with `owner`: its caller then waits for good.
    static QCoro::Task<Outcome> put(QObject* owner, QUrl url, QString path, QList<QSslCertificate> extraCertificates,
        int silenceMs, std::function<void(qint64 sent, qint64 total)> progress = {});

Q_SIGNALS:
    void finished();

private:
    ChatFileUpload(QObject* owner, QUrl url, QString path, QList<QSslCertificate> extraCertificates, int silenceMs,
        std::function<void(qint64, qint64)> progress);
    void start();
    void sendHead();
    void pump();
    void read();
    void check();
    // Bytes written by us that have not left this machine yet.
    qint64 queued() const;
    void end(int status, bool silent = false);

    QUrl m_url;
    QFile m_file;
    QList<QSslCertificate> m_extra;
    int m_silenceMs;
    std::function<void(qint64, qint64)> m_progress;
    QTcpSocket* m_socket = nullptr;
    QTimer m_tick;
    QElapsedTimer m_sinceMoved;
    qint64 m_written = 0; // head and body, as given to the socket
    qint64 m_headBytes = 0;
    qint64 m_lastQueued = -1;
    qint64 m_lastWritten = 0;
    qint64 m_reported = -1;
    bool m_headSent = false;
    QByteArray m_answer;
    bool m_done = false;
    Outcome m_outcome;
};
