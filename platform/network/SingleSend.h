#pragma once

#include "app_export.h"
#include "platform/network/ReplyPtr.h"

#include <QByteArray>
#include <QCoroTask>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QIODevice;
class QNetworkAccessManager;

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
// lost before any byte of its answer on a connection that then closed. The
// reads of a manager keep their connections alive between reads, as a browser
// does. A connection the server dropped with a close alert while leaving the
// socket open and silent (also what a NAT or firewall that forgot it leaves)
// never closes, though: Qt does not act on the alert and writes the read into
// it, and nothing answers. So a read written into a connection already open
// that gets no byte of its answer within `FirstByteMs` is sent once more on a
// connection of its own, and the two race (`read`): the first to answer is
// taken, the other aborted. A slow server on a live connection answers the
// first, and the user waits no longer for the copy; a dead connection costs
// a read `FirstByteMs` more. A read on a new connection gets no copy: it
// waits for a slow server.
//
// Every request goes over HTTP/1.1. Over HTTP/2 the reads that wait together
// for a new connection share it, and Qt tells only one of them of its TLS
// handshake: the others would be taken for reads on a kept connection and
// sent twice.
//
// A call that changes the server with a GET (some platforms have such calls)
// goes as a write does (`sendOnce`): once, never again by Qt or by a caller.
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
    // A read written into a connection already open that waits this long for
    // the first byte of its answer gets a copy on a new connection. Short
    // whatever the server usually takes: the first is not given up, so a
    // copy started early costs the server one request and the user nothing,
    // while a dead connection is found out this soon.
    static constexpr int FirstByteMs = 2000;

    static QNetworkReply* send(
        QNetworkAccessManager& network, const QNetworkRequest& request, const QByteArray& verb, QByteArray body = {});
    // `body` is read from its current position to its end; it must be open
    // for reading and know its size. A read ignores it.
    static QNetworkReply* send(QNetworkAccessManager& network, const QNetworkRequest& request, const QByteArray& verb,
        std::unique_ptr<QIODevice> body);
    // Sent as a write whatever its verb: at most once, on the writes'
    // connection, with a body that can be read once (for a GET, an empty one,
    // announced as "Content-Length: 0").
    static QNetworkReply* sendOnce(
        QNetworkAccessManager& network, const QNetworkRequest& request, const QByteArray& verb, QByteArray body = {});
    static bool isRead(const QByteArray& verb);
    // Sends a read (a GET) and waits for its end. When it was written into a
    // connection already open (over TLS, where Qt tells a new connection by
    // its handshake) and got no byte of its answer within `FirstByteMs`, a
    // copy goes on a connection made for it alone, the first still waiting:
    // the reply is the one whose answer starts first, and the other is
    // aborted before any byte of it is read. When neither answers, the
    // copy's failure is the reply. A read on a new connection gets no copy.
    // `watch` is called on each reply before it is waited for (time limits,
    // progress, cancellation); the copy's may come while the first runs.
    // A read whose network manager is gone sends no copy.
    static QCoro::Task<ReplyPtr> read(QPointer<QNetworkAccessManager> network, QNetworkRequest request,
        std::function<void(QNetworkReply&)> watch = {});
    // Where a finished redirect answer (301, 302, 303, 307, 308) sends a
    // bodiless request next; nothing for any other answer, a missing or
    // unreadable Location, or a hop from https to plain http.
    static std::optional<QUrl> redirectTarget(const QNetworkReply& reply);
    // Drops the idle connections of `network`, of its reads and of its
    // writes (the next request opens a new one).
    static void closeIdleConnections(QNetworkAccessManager& network);
};
