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

// Sends a write at most once and a read at most twice. Qt's HTTP layer sends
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
// lost before any byte of its answer: once, on a new connection (Qt 6.4 makes
// one more try and no further; measured), which is what saves a read on a
// connection the server dropped while it sat idle.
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

    static QNetworkReply* send(
        QNetworkAccessManager& network, const QNetworkRequest& request, const QByteArray& verb, QByteArray body = {});
    // `body` is read from its current position to its end; it must be open
    // for reading and know its size. A read ignores it.
    static QNetworkReply* send(QNetworkAccessManager& network, const QNetworkRequest& request, const QByteArray& verb,
        std::unique_ptr<QIODevice> body);
    static bool isRead(const QByteArray& verb);
    // Where a finished redirect answer (301, 302, 303, 307, 308) sends a
    // bodiless request next; nothing for any other answer, a missing or
    // unreadable Location, or a hop from https to plain http.
    static std::optional<QUrl> redirectTarget(const QNetworkReply& reply);
    // Drops the idle connections of `network` and of its writes: the next
    // request opens a new one.
    static void closeIdleConnections(QNetworkAccessManager& network);
};
