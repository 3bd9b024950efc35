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

// Sends a request at most once. Qt's HTTP layer sends a request again by
// itself when the connection closes before any byte of the answer came, POST
// included; a server that acted on the first copy then acts again, and the
// caller sees only the answer to the last copy. To send again Qt has to read
// the body a second time, so every request made here carries a body that can
// be read once (an empty one when it has none): the repeat is refused and the
// reply fails with `QNetworkReply::ContentReSendError`, as any lost reply.
// Qt is not left to follow redirects either: it needs the body again for a
// 307 or 308, and while following a 301 or 302 it was seen to send the first
// request twice. A caller that follows redirects asks `redirectTarget` and
// sends each hop itself, once.
class APP_EXPORT SingleSend {
public:
    static constexpr int MaxRedirects = 5;

    static QNetworkReply* send(
        QNetworkAccessManager& network, const QNetworkRequest& request, const QByteArray& verb, QByteArray body = {});
    // `body` is read from its current position to its end; it must be open
    // for reading and know its size.
    static QNetworkReply* send(QNetworkAccessManager& network, const QNetworkRequest& request, const QByteArray& verb,
        std::unique_ptr<QIODevice> body);
    // Where a finished redirect answer (301, 302, 303, 307, 308) sends a
    // bodiless request next; nothing for any other answer, a missing or
    // unreadable Location, or a hop from https to plain http.
    static std::optional<QUrl> redirectTarget(const QNetworkReply& reply);
};
