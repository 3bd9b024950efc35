/*
 * Downloads a file into memory and then saves it to disk under a checked name. download() tests
 * the address, waits for the reply without blocking the event loop, and hands the data to save()
 * only after a complete, successful answer within the size limit. Every failure gives the same
 * empty result, so callers can't tell the causes apart.
 */
#include "platform/chat/net/ChatFileDownloader.h"

#include "platform/files/PrivateTempFolder.h"
#include "platform/files/SafeFileName.h"

#include <QCoroNetworkReply>
#include <QDir>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>
#include <QSslConfiguration>

#include <memory>

namespace {
bool isFetchable(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("https"))
        return true;
    const QHostAddress host(url.host());
    return scheme == QStringLiteral("http") && (url.host() == QStringLiteral("localhost") || host.isLoopback());
}

QString safeName(const QString& name, const QUrl& url)
{
    // The given name comes first, then one from the address, then "file", so the path never ends
    // in an empty name.
    QString safe = SafeFileName::check(name);
    if (safe.isEmpty())
        safe = SafeFileName::fromUrl(url);
    return safe.isEmpty() ? QStringLiteral("file") : safe;
}

QNetworkRequest requestFor(const QUrl& url, const QList<QSslCertificate>& extra, int timeoutMs)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(timeoutMs);
    // Redirects are followed, but not from https down to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    if (!extra.isEmpty()) {
        QSslConfiguration tls = request.sslConfiguration();
        // Added to the authorities already configured, which stay valid.
        tls.addCaCertificates(extra);
        request.setSslConfiguration(tls);
    }
    return request;
}

std::optional<QString> save(const QByteArray& data, const QString& name)
{
    // A new folder only the owner can enter; the user may open the file
    // any time later in this run, so it stays until the application quits.
    const QString folder = PrivateTempFolder::makeUnique();
    if (folder.isEmpty())
        return std::nullopt;
    const QString path = folder + QLatin1Char('/') + name;
    QSaveFile file(path);
    // The order matters: QSaveFile writes to a temporary file, and commit() gives it the final
    // name only after the data and permissions are in place. If a step fails, the new folder goes
    // too.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size()
        || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || !file.commit()) {
        PrivateTempFolder::remove(folder);
        return std::nullopt;
    }
    return path;
}
} // namespace

QCoro::Task<std::optional<QString>> ChatFileDownloader::download(
    QUrl url, QString name, QList<QSslCertificate> extraCertificates, int timeoutMs)
{
    if (!isFetchable(url))
        co_return std::nullopt;
    // Lives in the coroutine's frame, so it outlasts the wait below and is freed when the
    // coroutine ends.
    auto network = std::make_unique<QNetworkAccessManager>();
    QNetworkReply* reply = network->get(requestFor(url, extraCertificates, timeoutMs));
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64 total) {
        // `total` is -1 when the server gives no length; then only the received count can stop the
        // transfer.
        if (received > MaxBytes || total > MaxBytes)
            reply->abort();
    });
    co_await qCoro(reply).waitForFinished();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status < 300;
    const QByteArray data = ok && reply->isOpen() ? reply->readAll() : QByteArray();
    reply->deleteLater();
    // The size is tested again on the data itself; exactly MaxBytes still passes.
    if (!ok || data.size() > MaxBytes)
        co_return std::nullopt;
    co_return save(data, safeName(name, url));
}
