#pragma once

#include "app_export.h"

#include <QByteArray>
#include <QUrl>

#include <memory>
#include <optional>

class QIODevice;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

// Sends a write at most once; a read, which changes nothing, may go again
// on a new connection when its first try was lost. Qt's HTTP layer sends
// a request again by itself when the connection closes before any byte of
// the answer came, POST included; a server that acted on the first copy then
// acts again, and the caller sees only the answer to the last copy.
//
// A write (any verb but GET) carries a body that can be read once (an empty
// one when it has none): Qt cannot send it again, and the reply fails with
// `QNetworkReply::ContentReSendError`, as any lost reply. So that a write is
// not lost merely because the connection it would reuse went idle and the
// server dropped it (many TLS servers send a close alert and leave the socket
// open; Qt writes into it and nothing answers), writes go through a
// connection of their own that is made anew after an idle pause, and a write
// sent while another is under way gets a new connection.
//
// A read (GET) carries no body, so Qt sends it again by itself when it was
// lost before any byte of its answer on a connection that then closed. A
// connection the server dropped with a close alert while leaving the socket
// open and silent (also what a NAT or firewall that forgot it leaves) never
// closes, though: Qt does not act on the alert and writes the read into it,
// and nothing answers. So the reads of a manager share a connection that is
// made anew after an idle pause, as writes do; and a read sent on a
// connection already open that gets no byte of its answer within
// `FirstByteMs` can be given up (`limitFirstByte`, `stalledOnOpenConnection`)
// for its caller to send once more on a connection of its own
// (`sendReadAgain`).
//
// Qt is not left to follow redirects either: it needs the body again for a
// 307 or 308, and while following a 301 or 302 it was seen to send the first
// request twice. A caller that follows redirects asks `redirectTarget` and
// sends each hop itself, once.
class APP_EXPORT SingleSend {
public:
    static constexpr int MaxRedirects = 5;
    // A write reuses the connection of the write before only within this
    // pause; servers that drop idle connections wait longer than this.
    static constexpr int IdleReuseMs = 1000;
    // A read on a connection already open that waits this long for the first
    // byte of its answer is taken as lost in a dead connection.
    static constexpr int FirstByteMs = 2000;

    static QNetworkReply* send(
        QNetworkAccessManager& network, const QNetworkRequest& request, const QByteArray& verb, QByteArray body = {});
    // `body` is read from its current position to its end; it must be open
    // for reading and know its size. A read ignores it.
    static QNetworkReply* send(QNetworkAccessManager& network, const QNetworkRequest& request, const QByteArray& verb,
        std::unique_ptr<QIODevice> body);
    static bool isRead(const QByteArray& verb);
    // Gives up a read that was written into a connection already open and
    // gets no byte of its answer within `FirstByteMs`; for callers that then
    // send it once more with `sendReadAgain`.
    static void limitFirstByte(QNetworkReply& reply);
    // True when the read was given up for want of a first byte on a
    // connection already open: nothing of it was answered, and sent once
    // more on a new connection it is answered as usual.
    static bool stalledOnOpenConnection(const QNetworkReply& reply);
    // Sends a read on a connection made for it alone.
    static QNetworkReply* sendReadAgain(QNetworkAccessManager& network, const QNetworkRequest& request);
    // Where a finished redirect answer (301, 302, 303, 307, 308) sends a
    // bodiless request next; nothing for any other answer, a missing or
    // unreadable Location, or a hop from https to plain http.
    static std::optional<QUrl> redirectTarget(const QNetworkReply& reply);
    // Drops the idle connections of `network`, of its reads and of its
    // writes: the next request opens a new one.
    static void closeIdleConnections(QNetworkAccessManager& network);
};
