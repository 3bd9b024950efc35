/*
 * Runs a single-shot timer beside a network reply and aborts the reply when it fires. Progress
 * restarts the timer, and once the whole body is handed over the wait is lengthened by the pace
 * measured so far.
 */
#include "platform/chat/net/ChatTransferWatch.h"

#include <QNetworkReply>

#include <algorithm>
#include <limits>

// The watch is a child of the reply and is deleted with it, so m_reply stays valid for as long as
// the watch lives.
ChatTransferWatch::ChatTransferWatch(QNetworkReply* reply, int silenceMs)
    : QObject(reply)
    , m_reply(reply)
    , m_silenceMs(std::max(1, silenceMs))
{
    m_clock.start();
    // This starting point keeps constLast() valid in sent() and gives the pace a first sample.
    m_handed.append(Handed { 0, 0 });
    m_timer.setSingleShot(true);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
        if (m_reply->isFinished())
            return;
        // Set before abort(), which emits finished(): a handler of that signal can already ask
        // ranOut().
        m_ranOut = true;
        m_reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::uploadProgress, this, &ChatTransferWatch::sent);
    QObject::connect(reply, &QNetworkReply::downloadProgress, this, [this] { rearm(m_silenceMs); });
    rearm(m_silenceMs);
}

void ChatTransferWatch::sent(qint64 bytes, qint64 total)
{
    // A repeated or lower count is no movement and must not restart the timer.
    if (bytes <= m_handed.constLast().bytes)
        return;
    m_handed.append(Handed { m_clock.elapsed(), bytes });
    if (total <= 0 || bytes < total) {
        rearm(m_silenceMs);
        return;
    }
    rearm(answerAllowanceMs(m_handed, total, m_silenceMs));
}

// Example with a total of 1000 bytes and samples 600 at 10 ms, 800 at 1000 ms and 1000 at 2000 ms:
// halfway is 1000 ms, so the pace is 200 bytes in 1000 ms. The whole body would take 5000 ms,
// which is added to silenceMs. Without a measurable pace silenceMs alone is returned.
qint64 ChatTransferWatch::answerAllowanceMs(const QList<Handed>& handed, qint64 total, int silenceMs)
{
    if (handed.size() < 2 || total <= 0)
        return silenceMs;
    // The buffers take the first bytes at once; the later half of the time shows the
    // pace of the link itself.
    const Handed last = handed.constLast();
    const qint64 halfway = last.atMs / 2;
    Handed from = handed.constFirst();
    for (const Handed& step : handed) {
        if (step.atMs > halfway)
            break;
        from = step;
    }
    const qint64 bytes = last.bytes - from.bytes;
    const qint64 ms = last.atMs - from.atMs;
    if (bytes <= 0 || ms <= 0)
        return silenceMs;
    const double drainMs = double(total) * double(ms) / double(bytes);
    const double allowance = std::min(double(std::numeric_limits<int>::max()), silenceMs + drainMs);
    return qint64(allowance);
}

void ChatTransferWatch::rearm(qint64 ms)
{
    // Starting a running QTimer restarts it, so the newest allowance replaces the old one. The
    // clamp keeps the value within the int that start() takes.
    m_timer.start(int(std::clamp<qint64>(ms, 1, std::numeric_limits<int>::max())));
}
