#include "services/core/HttpsClient.h"

#include "platform/json/JsonText.h"
#include "platform/network/ReplyPtr.h"
#include "platform/network/SingleSend.h"
#include "services/core/Clock.h"
#include "services/core/ConstConfig.h"
#include "services/core/LogRedactor.h"
#include "services/core/Settings.h"
#include "services/core/TlsTrust.h"
#include "services/core/TokenService.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QCryptographicHash>
#include <QDebug>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {
const QByteArray VerifyTime = QByteArrayLiteral("verify-time");
const QByteArray VerifyEncrypt = QByteArrayLiteral("verify-encrypt");
const QByteArray Referer = QByteArrayLiteral("referer");
const QByteArray Authorization = QByteArrayLiteral("Authorization");
// Why a reply was aborted here, when a time limit ended it.
const char* const AbortReason = "kolvane.httpsClient.abortReason";

struct SharedConnection {
    QPointer<QNetworkAccessManager> network;
    QString baseUrl;
    HttpsClient::Headers headers;
    int totalTimeoutMs = HttpsClient::TotalTimeoutMs;
    int callsInFlight = 0;
};

SharedConnection& shared()
{
    static SharedConnection connection;
    return connection;
}

// Counts a call from its start to its end, whichever way it ends.
class CallInFlight {
public:
    CallInFlight() { ++shared().callsInFlight; }
    ~CallInFlight() { --shared().callsInFlight; }
    CallInFlight(const CallInFlight&) = delete;
    CallInFlight& operator=(const CallInFlight&) = delete;
};

void setHeader(HttpsClient::Headers& headers, const QByteArray& name, const QByteArray& value)
{
    for (auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) {
            header.second = value;
            return;
        }
    }
    headers.append({ name, value });
}

void removeHeader(HttpsClient::Headers& headers, const QByteArray& name)
{
    headers.removeIf([&name](const auto& header) { return header.first.compare(name, Qt::CaseInsensitive) == 0; });
}

// The error interceptor: one console line per failed request, without secrets.
void reportFailure(const QString& error)
{
    qWarning().noquote() << QStringLiteral("请求错误: ") + LogRedactor::scrub(error);
}

QString withoutQuery(const QUrl& url) { return url.toString(QUrl::RemoveQuery | QUrl::RemoveUserInfo); }

QByteArray valueText(const nlohmann::ordered_json& value)
{
    if (value.is_string())
        return QByteArray::fromStdString(value.get<std::string>());
    if (value.is_boolean())
        return value.get<bool>() ? QByteArrayLiteral("true") : QByteArrayLiteral("false");
    return QByteArray::fromStdString(value.dump());
}

void appendPair(QByteArray& query, const std::string& key, const nlohmann::ordered_json& value)
{
    if (!query.isEmpty())
        query += '&';
    query += QByteArray::fromStdString(key).toPercentEncoding();
    if (value.is_null())
        return;
    query += '=';
    query += valueText(value).toPercentEncoding();
}

bool isJsonType(const QString& contentType)
{
    const QString type = contentType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    return type == QStringLiteral("application/json") || type == QStringLiteral("text/json")
        || type.endsWith(QStringLiteral("+json"));
}
} // namespace

QByteArray HttpsClient::signature(const QString& salt, const QByteArray& timeText)
{
    return QCryptographicHash::hash(salt.toUtf8() + timeText, QCryptographicHash::Md5).toHex();
}

QByteArray HttpsClient::encodeQuery(const nlohmann::ordered_json& query)
{
    QByteArray encoded;
    if (!query.is_object())
        return encoded;
    for (const auto& [key, value] : query.items()) {
        if (value.is_array()) {
            for (const auto& element : value)
                appendPair(encoded, key, element);
        } else {
            appendPair(encoded, key, value);
        }
    }
    return encoded;
}

QString HttpsClient::joinUrl(const QString& base, const QString& path)
{
    QString left = base;
    while (left.endsWith(QLatin1Char('/')))
        left.chop(1);
    qsizetype start = 0;
    while (start < path.size() && path.at(start) == QLatin1Char('/'))
        ++start;
    return left + QLatin1Char('/') + path.mid(start);
}

HttpsClient::HttpsClient()
{
    SharedConnection& connection = shared();
    const QByteArray time = QByteArray::number(Clock::currentMSecsSinceEpoch());
    // Lives as long as the application object, so it is never used after it.
    // It goes among the application's last clean-ups, while the application
    // object still exists: its TLS connections, closed later, would reach for
    // an application object that is gone.
    if (!connection.network) {
        connection.network = new QNetworkAccessManager;
        qAddPostRoutine([] { delete shared().network.data(); });
    }
    connection.baseUrl = Settings::instance().value(Settings::ServerUrl);
    setHeader(connection.headers, VerifyEncrypt, signature(ConstConfig::Encrypt, time));
    setHeader(connection.headers, VerifyTime, time);
    setHeader(connection.headers, Referer, ConstConfig::CdnReferer.toUtf8());
}

HttpsClient::Headers HttpsClient::sharedHeaders() { return shared().headers; }

void HttpsClient::closeIdleConnectionsForTest()
{
    if (shared().network)
        SingleSend::closeIdleConnections(*shared().network);
}

void HttpsClient::setTotalTimeoutForTest(std::optional<int> ms)
{
    shared().totalTimeoutMs = ms.value_or(TotalTimeoutMs);
}

int HttpsClient::callsInFlight() { return shared().callsInFlight; }

QCoro::Task<HttpsClient::Headers> HttpsClient::_getUpdatedHeaders()
{
    Headers headers;
    const QString token = co_await TokenService::getData();
    if (!token.isEmpty())
        headers.append({ Authorization, token.toUtf8() });
    co_return headers;
}

QCoro::Task<std::optional<nlohmann::ordered_json>> HttpsClient::get(QString path, nlohmann::ordered_json query)
{
    co_return co_await send(QByteArrayLiteral("GET"), std::move(path), encodeQuery(query), std::nullopt, Effect::Reads);
}

QCoro::Task<std::optional<nlohmann::ordered_json>> HttpsClient::getOnce(QString path, nlohmann::ordered_json query)
{
    co_return co_await send(QByteArrayLiteral("GET"), std::move(path), encodeQuery(query), std::nullopt, Effect::Writes);
}

QCoro::Task<std::optional<nlohmann::ordered_json>> HttpsClient::post(QString path, nlohmann::ordered_json body)
{
    QByteArray text;
    try {
        text = QByteArray::fromStdString(body.dump());
    } catch (const std::exception& e) {
        reportFailure(QStringLiteral("POST %1: the body has no JSON form: %2").arg(path, QString::fromUtf8(e.what())));
        co_return std::nullopt;
    }
    co_return co_await send(QByteArrayLiteral("POST"), std::move(path), QByteArray(), std::move(text), Effect::Writes);
}

QCoro::Task<std::optional<nlohmann::ordered_json>> HttpsClient::send(
    QByteArray method, QString path, QByteArray query, std::optional<QByteArray> body, Effect effect)
{
    const CallInFlight counted;
    try {
        const Headers updated = co_await _getUpdatedHeaders();
        SharedConnection& connection = shared();
        removeHeader(connection.headers, Authorization);
        for (const auto& [name, value] : updated)
            setHeader(connection.headers, name, value);

        QUrl url(joinUrl(connection.baseUrl, path), QUrl::StrictMode);
        if (!query.isEmpty())
            url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
        if (!TlsTrust::isAcceptableUrl(url) || !connection.network) {
            reportFailure(QStringLiteral("%1 %2: the server address is not usable")
                              .arg(QString::fromLatin1(method), withoutQuery(url)));
            co_return std::nullopt;
        }

        ReplyPtr reply;
        // The whole call, every hop and both copies of a raced read included.
        auto underWay = std::make_shared<QList<QPointer<QNetworkReply>>>();
        auto overall = std::make_shared<QString>();
        QTimer totalTimer;
        totalTimer.setSingleShot(true);
        const int totalMs = connection.totalTimeoutMs;
        // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
        QObject::connect(&totalTimer, &QTimer::timeout, [underWay, overall, totalMs] {
            *overall = QStringLiteral("time-out after %1 ms in all").arg(totalMs);
            for (const QPointer<QNetworkReply>& each : *underWay) {
                if (each)
                    each->abort();
            }
        });
        totalTimer.start(totalMs);
        // Redirects are followed here, a hop at a time, each sent once; only
        // for a read: a write is never sent on to another address.
        for (int hop = 0;; ++hop) {
            QNetworkRequest request(url);
            request.setTransferTimeout(ReceiveTimeoutMs);
            for (const auto& [name, value] : connection.headers)
                request.setRawHeader(name, value);
            if (body)
                request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));

            const bool read = effect == Effect::Reads && SingleSend::isRead(method);
            // Qt has no connect time-out of its own: the request must be on
            // the wire within the limit. A time-out and a user abort look
            // alike in Qt, so the reason is kept with the reply.
            // The lambda's copy; a reply is not copied.
            // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters)
            const auto watch = [underWay](QNetworkReply& made) {
                underWay->removeAll(nullptr);
                underWay->append(&made);
                auto* connectTimer = new QTimer(&made);
                connectTimer->setSingleShot(true);
                QNetworkReply* raw = &made;
                // Qt tells of a request without a body going out only by the
                // answer: a new connection is made once its TLS handshake is
                // done, and one already open was made before; waiting for the
                // answer is the receive time-out's part.
                for (auto done : { &QNetworkReply::requestSent, &QNetworkReply::encrypted,
                         &QNetworkReply::metaDataChanged, &QNetworkReply::finished })
                    QObject::connect(raw, done, connectTimer, &QTimer::stop);
                auto connecting = std::make_shared<bool>(false);
                QObject::connect(
                    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
                    raw, &QNetworkReply::socketStartedConnecting, raw, [connecting] { *connecting = true; });
                // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
                QObject::connect(connectTimer, &QTimer::timeout, raw, [raw, connecting] {
                    raw->setProperty(AbortReason,
                        *connecting ? QStringLiteral("connect time-out after %1 ms").arg(ConnectTimeoutMs)
                                    : QStringLiteral("receive time-out after %1 ms").arg(ReceiveTimeoutMs));
                    raw->abort();
                });
                connectTimer->start(ConnectTimeoutMs);
            };
            if (read) {
                // A read waiting on a connection that may have gone dead is
                // raced by a copy on a new connection.
                auto reading = SingleSend::read(connection.network, request, watch);
                reply = co_await reading;
            } else {
                reply.reset(SingleSend::sendOnce(*connection.network, request, method, body.value_or(QByteArray())));
                watch(*reply);
                co_await qCoro(reply.get()).waitForFinished();
            }
            if (!overall->isEmpty())
                break;
            if (!read || hop >= SingleSend::MaxRedirects)
                break;
            // The signed headers and the session token go to the platform's own
            // host only.
            const std::optional<QUrl> next = SingleSend::redirectTarget(*reply);
            if (!next || !TlsTrust::isAcceptableUrl(*next) || next->host() != url.host() || next->port() != url.port())
                break;
            url = *next;
        }

        totalTimer.stop();
        const QString where = QString::fromLatin1(method) + QLatin1Char(' ') + withoutQuery(url);
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Any error fails the call, also one after the headers arrived: a
        // body that stalled or broke off is no reply.
        const bool statusOk = status >= 200 && status <= 299;
        if (reply->error() != QNetworkReply::NoError || !statusOk) {
            QString why = overall->isEmpty() ? reply->property(AbortReason).toString() : *overall;
            if (why.isEmpty() && reply->error() == QNetworkReply::OperationCanceledError)
                why = QStringLiteral("receive time-out after %1 ms").arg(ReceiveTimeoutMs);
            if (why.isEmpty() && status != 0 && !statusOk)
                why = QStringLiteral("status %1").arg(status);
            if (why.isEmpty())
                why = reply->errorString().replace(url.toString(), withoutQuery(url));
            reportFailure(where + QStringLiteral(": ") + why);
            co_return std::nullopt;
        }
        const QByteArray bytes = reply->isOpen() ? reply->readAll() : QByteArray();
        if (!isJsonType(reply->header(QNetworkRequest::ContentTypeHeader).toString()))
            co_return nlohmann::ordered_json(QString::fromUtf8(bytes).toStdString());
        std::optional<nlohmann::ordered_json> parsed = JsonText::read(bytes);
        if (!parsed)
            reportFailure(where + QStringLiteral(": the reply is not valid JSON"));
        co_return parsed;
    } catch (const std::exception& e) {
        reportFailure(QStringLiteral("%1 %2: %3").arg(QString::fromLatin1(method), path, QString::fromUtf8(e.what())));
        co_return std::nullopt;
    }
}
