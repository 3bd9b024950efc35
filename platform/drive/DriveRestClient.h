#pragma once

#include "app_export.h"
#include "platform/drive/DriveCancellation.h"
#include "platform/drive/DriveReply.h"

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QNetworkAccessManager;

namespace kolvane::drive {

// A small client of the cloud drive's open REST API, made for one host and one
// access token. Every request carries the token as "access_token", first in
// the query; every reply is a JSON object whose "errno" 0 means success.
// Every parameter and form value is percent-encoded in full (standard form
// encoding), so a name holding "&", "=", "+" or "%" arrives as written.
// Addresses are https, or plain http to a loopback host only. Nothing it
// reports carries the token.
class APP_EXPORT DriveRestClient {
public:
    using Params = QList<QPair<QString, QString>>;
    // Bytes received so far and the total (-1 when the reply gives no length).
    using Progress = std::function<void(qint64 received, qint64 total)>;

    DriveRestClient(QString baseUrl, QString accessToken);

    const QString& accessToken() const { return m_accessToken; }
    const QString& baseUrl() const { return m_baseUrl; }

    // Requests of this client end when `cancellation` is cancelled: those in
    // flight are aborted, later ones are not sent; either answers a failure
    // marked `cancelled`. Null: nothing ends them.
    void setCancellation(std::shared_ptr<DriveCancellation> cancellation) { m_cancellation = std::move(cancellation); }
    const std::shared_ptr<DriveCancellation>& cancellation() const { return m_cancellation; }

    QCoro::Task<DriveReply> get(QString path, Params query) const;
    // A form body ("application/x-www-form-urlencoded") to `path`, with the
    // token and `query` in the query.
    QCoro::Task<DriveReply> postForm(QString path, Params query, Params form) const;

    // A multipart form with one file field, as the upload host takes a part.
    // Its reply carries no "errno" on success; "error_code" or "errno" other
    // than 0 is a failure.
    QCoro::Task<DriveReply> postFile(
        QString path, Params query, QString field, QString fileName, QByteArray content) const;

    // Fetches a download address (the token appended as the drive expects)
    // and streams the body into `destination`, which is replaced only when
    // the whole body arrived with a 2xx status; on failure an existing file
    // stays as it was.
    QCoro::Task<DriveReply> download(QString address, QString destination, Progress progress = {}) const;

    // The request address: base + path, "access_token" then `query`.
    QUrl urlFor(const QString& path, const Params& query) const;
    static QByteArray encodeParams(const Params& params);
    static bool isAcceptableUrl(const QUrl& url);

    static constexpr int TransferTimeoutMs = 30000;

    static QNetworkAccessManager* network();

private:
    QString m_baseUrl;
    QString m_accessToken;
    std::shared_ptr<DriveCancellation> m_cancellation;
};

} // namespace kolvane::drive
