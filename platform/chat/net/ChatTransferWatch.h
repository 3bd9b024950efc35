#pragma once

#include "app_export.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>

class QNetworkReply;

// Ends a transfer that has gone silent: no byte sent or received for `silenceMs`.
// A transfer that keeps moving, however slowly, is never cut short. Once every byte
// of an upload has been handed to the connection, its last bytes may still wait in
// the socket's buffers, draining at the link's pace while nothing more is reported:
// the answer is then given the time the whole body takes at the pace its last
// bytes were taken, on top of the silence allowed.
class APP_EXPORT ChatTransferWatch : public QObject {
public:
    ChatTransferWatch(QNetworkReply* reply, int silenceMs);

    // The transfer was ended for its silence.
    bool ranOut() const { return m_ranOut; }
    // How long the answer is awaited after the last byte was handed over, given
    // when each share of the body was handed (ms since the start, bytes so far).
    struct Handed {
        qint64 atMs = 0;
        qint64 bytes = 0;
    };
    static qint64 answerAllowanceMs(const QList<Handed>& handed, qint64 total, int silenceMs);

private:
    void sent(qint64 bytes, qint64 total);
    void rearm(qint64 ms);

    QNetworkReply* m_reply;
    int m_silenceMs;
    QTimer m_timer;
    QElapsedTimer m_clock;
    QList<Handed> m_handed;
    bool m_ranOut = false;
};
