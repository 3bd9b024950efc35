#include "platform/drive/DriveRestClient.h"
#include "platform/files/DestinationFile.h"
#include "platform/json/JsonText.h"
#include "platform/network/ReplyPtr.h"
#include "platform/network/SingleSend.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroNetworkReply>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace kolvane::drive {

namespace {
const QString TokenName = QStringLiteral("access_token");

// The most of a download's body held in memory at once.
constexpr qint64 DownloadBufferBytes = 1 << 20;

// Runs on a worker, which holds the file alone until it answers.
DestinationFile::Outcome commitDownloadOnWorker(std::shared_ptr<DestinationFile> file) { return file->commit(); }

QString where(const QByteArray& method, const QUrl& url)
{
    return QString::fromLatin1(method) + QLatin1Char(' ') + url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo);
}

// The reply as the drive writes it: a JSON object with an integer "errno"
// (the upload host answers a part without one, and "error_code" on failure).
DriveReply readDriveReply(const QString& place, QNetworkReply* reply, bool errnoRequired = true)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray bytes = reply->isOpen() ? reply->readAll() : QByteArray();
    if (status == 0)
        return DriveReply::failure(place + QStringLiteral(": no reply (%1)").arg(reply->error()));
    std::optional<nlohmann::ordered_json> parsed = JsonText::read(bytes);
    if (!parsed)
        return DriveReply::failure(place + QStringLiteral(": status %1, the reply is not JSON").arg(status));
    nlohmann::ordered_json body = std::move(*parsed);
    if (!body.is_object())
        return DriveReply::failure(place + QStringLiteral(": status %1, the reply is not an object").arg(status));
    auto errorNumber = body.find("errno");
    if (!errnoRequired && errorNumber == body.end())
        errorNumber = body.find("error_code");
    qint64 number = 0;
    const std::optional<qint64> read
        = errorNumber != body.end() ? JsonText::integer<qint64>(*errorNumber) : std::optional<qint64>();
    if (read)
        number = *read;
    else if (errnoRequired || errorNumber != body.end())
        return DriveReply::failure(place + QStringLiteral(": status %1, the reply has no errno").arg(status));
    if (number != 0) {
        QString message;
        for (const char* key : { "errmsg", "show_msg", "error_msg" }) {
            const auto it = body.find(key);
            if (it != body.end() && it->is_string()) {
                message = QString::fromStdString(it->get<std::string>());
                break;
            }
        }
        DriveReply failed = DriveReply::failure(place
                + QStringLiteral(": errno %1%2")
                      .arg(number)
                      .arg(message.isEmpty() ? QString() : QStringLiteral(" ") + message),
            number);
        failed.body = std::move(body);
        return failed;
    }
    if (status < 200 || status > 299)
        return DriveReply::failure(place + QStringLiteral(": status %1").arg(status));
    DriveReply ok;
    ok.ok = true;
    ok.errorNumber = 0;
    ok.body = std::move(body);
    return ok;
}

constexpr auto stopped = &DriveCancellation::stopped;
constexpr auto abortWhenCancelled = &DriveCancellation::abortWhenCancelled;
constexpr auto abortedByCancel = &DriveCancellation::abortedByCancel;

// A read's second try may start after the cancellation came.
void endWithCancellation(const std::shared_ptr<DriveCancellation>& cancellation, QNetworkReply& reply)
{
    abortWhenCancelled(cancellation, &reply);
    if (stopped(cancellation))
        reply.abort();
}

DriveReply stoppedReply(const QString& place)
{
    DriveReply reply = DriveReply::failure(place + QStringLiteral(": cancelled"));
    reply.cancelled = true;
    return reply;
}

QNetworkRequest driveRequestFor(const QUrl& url)
{
    QNetworkRequest request(url);
    request.setTransferTimeout(DriveRestClient::TransferTimeoutMs);
    // The drive serves downloads only to clients that name themselves so.
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("pan.baidu.com"));
    return request;
}
} // namespace

DriveRestClient::DriveRestClient(QString baseUrl, QString accessToken)
    : m_baseUrl(std::move(baseUrl))
    , m_accessToken(std::move(accessToken))
{
}

QNetworkAccessManager* DriveRestClient::network()
{
    static QPointer<QNetworkAccessManager> manager;
    // Gone among the application's last clean-ups, while the application
    // object still exists: as a child of it, it went after the application
    // had been taken apart, and its TLS connections, closing in its HTTP
    // thread, reached for what was gone.
    if (!manager) {
        manager = new QNetworkAccessManager;
        qAddPostRoutine([] { delete manager.data(); });
    }
    return manager;
}

QByteArray DriveRestClient::encodeParams(const Params& params)
{
    QByteArray out;
    for (const auto& [name, value] : params) {
        if (!out.isEmpty())
            out += '&';
        out += QUrl::toPercentEncoding(name);
        out += '=';
        out += QUrl::toPercentEncoding(value);
    }
    return out;
}

bool DriveRestClient::isAcceptableUrl(const QUrl& url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QStringLiteral("https"))
        return true;
    if (scheme != QStringLiteral("http"))
        return false;
    const QString host = url.host();
    if (host == QStringLiteral("localhost"))
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QUrl DriveRestClient::urlFor(const QString& path, const Params& query) const
{
    QString base = m_baseUrl;
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    QString tail = path;
    while (tail.startsWith(QLatin1Char('/')))
        tail.remove(0, 1);
    QUrl url(base + QLatin1Char('/') + tail, QUrl::StrictMode);
    Params all;
    all.append({ TokenName, m_accessToken });
    all.append(query);
    url.setQuery(QString::fromLatin1(encodeParams(all)), QUrl::StrictMode);
    return url;
}

QCoro::Task<DriveReply> DriveRestClient::get(QString path, Params query) const
{
    try {
        const QUrl url = urlFor(path, query);
        const QString place = where("GET", url);
        if (!isAcceptableUrl(url))
            co_return DriveReply::failure(place + QStringLiteral(": the drive address is not usable"));
        const std::shared_ptr<DriveCancellation> cancellation = m_cancellation;
        ReplyPtr reply;
        QUrl next = url;
        for (int hop = 0;; ++hop) {
            if (stopped(cancellation))
                co_return stoppedReply(place);
            // A read waiting on a connection the drive may have dropped is
            // raced by a copy on a new connection.
            auto reading = SingleSend::read(network(), driveRequestFor(next),
                // The lambda's copy; a reply is not copied.
                // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters)
                [cancellation](QNetworkReply& made) { endWithCancellation(cancellation, made); });
            reply = co_await reading;
            const std::optional<QUrl> target
                = hop < SingleSend::MaxRedirects ? SingleSend::redirectTarget(*reply) : std::nullopt;
            if (!target || !isAcceptableUrl(*target))
                break;
            next = *target;
        }
        if (abortedByCancel(cancellation, *reply))
            co_return stoppedReply(place);
        co_return readDriveReply(place, reply.get());
    } catch (const std::exception& e) {
        co_return DriveReply::failure(QStringLiteral("GET %1: %2").arg(path, QString::fromUtf8(e.what())));
    }
}

QCoro::Task<DriveReply> DriveRestClient::postForm(QString path, Params query, Params form) const
{
    try {
        const QUrl url = urlFor(path, query);
        const QString place = where("POST", url);
        if (!isAcceptableUrl(url))
            co_return DriveReply::failure(place + QStringLiteral(": the drive address is not usable"));
        QNetworkRequest request = driveRequestFor(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
        const std::shared_ptr<DriveCancellation> cancellation = m_cancellation;
        if (stopped(cancellation))
            co_return stoppedReply(place);
        ReplyPtr reply(SingleSend::send(*network(), request, "POST", encodeParams(form)));
        abortWhenCancelled(cancellation, reply.get());
        co_await qCoro(reply.get()).waitForFinished();
        if (abortedByCancel(cancellation, *reply))
            co_return stoppedReply(place);
        co_return readDriveReply(place, reply.get());
    } catch (const std::exception& e) {
        co_return DriveReply::failure(QStringLiteral("POST %1: %2").arg(path, QString::fromUtf8(e.what())));
    }
}

QCoro::Task<DriveReply> DriveRestClient::postFile(
    QString path, Params query, QString field, QString fileName, QByteArray content) const
{
    try {
        const QUrl url = urlFor(path, query);
        const QString place = where("POST", url);
        if (!isAcceptableUrl(url))
            co_return DriveReply::failure(place + QStringLiteral(": the drive address is not usable"));
        QString quotedName = fileName;
        quotedName.replace(QLatin1Char('"'), QStringLiteral("%22"))
            .replace(QLatin1Char('\r'), QString())
            .replace(QLatin1Char('\n'), QString());
        // Written out here rather than by QHttpMultiPart, whose body Qt could
        // read a second time.
        const QByteArray boundary = "kolvane-" + QUuid::createUuid().toByteArray(QUuid::Id128);
        QByteArray body;
        body += "--" + boundary + "\r\n";
        body += "Content-Disposition: "
            + QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"").arg(field, quotedName).toUtf8() + "\r\n";
        body += "Content-Type: application/octet-stream\r\n\r\n";
        body += content;
        body += "\r\n--" + boundary + "--\r\n";
        QNetworkRequest request = driveRequestFor(url);
        request.setHeader(QNetworkRequest::ContentTypeHeader, "multipart/form-data; boundary=" + boundary);
        const std::shared_ptr<DriveCancellation> cancellation = m_cancellation;
        if (stopped(cancellation))
            co_return stoppedReply(place);
        ReplyPtr reply(SingleSend::send(*network(), request, "POST", std::move(body)));
        abortWhenCancelled(cancellation, reply.get());
        co_await qCoro(reply.get()).waitForFinished();
        if (abortedByCancel(cancellation, *reply))
            co_return stoppedReply(place);
        co_return readDriveReply(place, reply.get(), false);
    } catch (const std::exception& e) {
        co_return DriveReply::failure(QStringLiteral("POST %1: %2").arg(path, QString::fromUtf8(e.what())));
    }
}

QCoro::Task<DriveReply> DriveRestClient::download(QString address, QString destination, Progress progress) const
{
    try {
        QUrl url(address, QUrl::StrictMode);
        QString query = url.query(QUrl::FullyEncoded);
        if (!query.isEmpty())
            query += QLatin1Char('&');
        query += TokenName + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(m_accessToken));
        url.setQuery(query, QUrl::StrictMode);
        const QString place = where("GET", url);
        if (!isAcceptableUrl(url))
            co_return DriveReply::failure(place + QStringLiteral(": downloads are fetched over https only"));

        auto file = std::make_shared<DestinationFile>(destination, DestinationFile::Existing::replace());
        if (!file->open())
            co_return DriveReply::failure(place + QStringLiteral(": ") + file->error());

        // The drive's download links send the client on to a content server;
        // a redirect's own body is never written (it is no 2xx answer).
        const std::shared_ptr<DriveCancellation> cancellation = m_cancellation;
        ReplyPtr reply;
        QNetworkReply* raw = nullptr;
        QUrl next = url;
        for (int hop = 0;; ++hop) {
            if (stopped(cancellation))
                co_return stoppedReply(place);
            // Each reply, the second try's too: the body reaches the loop in
            // pieces of a bounded size (unbounded, a loop that fell behind got
            // tens of megabytes in one read and held the window while it wrote
            // them).
            // The lambda's copy; a reply is not copied.
            // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters)
            const auto watch = [cancellation, file, progress](QNetworkReply& made) {
                QNetworkReply* each = &made;
                each->setReadBufferSize(DownloadBufferBytes);
                endWithCancellation(cancellation, made);
                // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
                auto statusOk = [each] {
                    const int status = each->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
                    return status >= 200 && status <= 299;
                };
                // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
                QObject::connect(each, &QNetworkReply::readyRead, each, [each, file, statusOk] {
                    const QByteArray chunk = each->readAll();
                    // An error page is never written as the file; after a
                    // failed write nothing more is, and the transfer ends.
                    if (!file->error().isEmpty() || !statusOk())
                        return;
                    if (!file->write(chunk))
                        each->abort();
                });
                if (progress) {
                    QObject::connect(each, &QNetworkReply::downloadProgress, each,
                        // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
                        [progress, statusOk](qint64 received, qint64 total) {
                            if (statusOk())
                                progress(received, total > 0 ? total : -1);
                        });
                }
            };
            // A read waiting on a connection the drive may have dropped is
            // raced by a copy on a new connection; the one whose answer starts
            // first is kept, the other is aborted before a byte of it comes,
            // so only one of them writes the file.
            auto reading = SingleSend::read(network(), driveRequestFor(next), watch);
            reply = co_await reading;
            raw = reply.get();
            const std::optional<QUrl> target
                = hop < SingleSend::MaxRedirects ? SingleSend::redirectTarget(*raw) : std::nullopt;
            if (!target || !isAcceptableUrl(*target))
                break;
            next = *target;
        }
        // The file is the worker's from here on: nothing on the loop writes to it any more.
        QObject::disconnect(raw, &QNetworkReply::readyRead, nullptr, nullptr);
        const auto statusOk = [raw] {
            const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            return status >= 200 && status <= 299;
        };
        if (raw->isOpen() && statusOk() && file->error().isEmpty())
            file->write(raw->readAll());

        const int status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (abortedByCancel(cancellation, *raw))
            co_return stoppedReply(place);
        // The file's own reason (no space, no permission), read before the
        // working file goes: the transfer's abort it caused says nothing.
        if (!file->error().isEmpty())
            co_return DriveReply::failure(place + QStringLiteral(": ") + file->error());
        if (raw->error() != QNetworkReply::NoError || !statusOk()) {
            co_return DriveReply::failure(status == 0 ? place + QStringLiteral(": no reply (%1)").arg(raw->error())
                                                      : place + QStringLiteral(": status %1").arg(status));
        }
        // A body shorter than its announced length is a cut connection.
        const QVariant length = raw->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && file->written() != length.toLongLong())
            co_return DriveReply::failure(place + QStringLiteral(": the download was cut short"));
        // The flush to disk waits for the disk, a second and more for a large
        // file: on a worker, so that the window keeps answering.
        QFuture<DestinationFile::Outcome> committing = QtConcurrent::run(commitDownloadOnWorker, file);
        const DestinationFile::Outcome placed = co_await committing;
        if (!placed.ok)
            co_return DriveReply::failure(place + QStringLiteral(": ") + placed.error);
        DriveReply ok;
        ok.ok = true;
        ok.errorNumber = 0;
        co_return ok;
    } catch (const std::exception& e) {
        co_return DriveReply::failure(QStringLiteral("download: %1").arg(QString::fromUtf8(e.what())));
    }
}
} // namespace kolvane::drive
