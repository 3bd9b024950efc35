/*
 * Sends one file as a signed PUT and reports the result as an outcome value instead of throwing
 * for the failures it expects. putObject checks cancellation, the file and the credentials in that
 * order, then signs and sends, so a put that cannot succeed costs no network traffic. The
 * signature and the request are built from the same date, content type and header list, which must
 * stay identical between the two. After the reply ends, cancellation is told apart from failure
 * before the status is judged.
 */
#include "platform/objectstore/ObjectStoreClient.h"

#include "platform/network/ReplyPtr.h"
#include "platform/network/SingleSend.h"
#include "platform/objectstore/ObjectStoreSignature.h"

#include <QCoroNetworkReply>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>

namespace {
// The store explains a refusal in an XML body; its <Code> is enough for a log line.
QString storeErrorCode(const QByteArray& body)
{
    // Built once and reused. The length limit and the 4096 bytes read below keep a long or odd
    // body out of the log line; a body without a match gives an empty string.
    static const QRegularExpression code(QStringLiteral("<Code>([^<]{1,80})</Code>"));
    const QRegularExpressionMatch match = code.match(QString::fromUtf8(body.left(4096)));
    return match.hasMatch() ? match.captured(1) : QString();
}
} // namespace

ObjectStoreClient::ObjectStoreClient(ObjectStoreLocation location, CredentialSource credentials)
    : m_location(std::move(location))
    , m_credentials(std::move(credentials))
    , m_network(std::make_unique<QNetworkAccessManager>())
{
}

// Defined here because the header only forward-declares QNetworkAccessManager, and destroying the
// unique_ptr needs the complete type.
ObjectStoreClient::~ObjectStoreClient() = default;

// The parameters are taken by value because the coroutine outlives the call: references could
// dangle once it suspends at co_await.
QCoro::Task<ObjectStorePutOutcome> ObjectStoreClient::putObject(QString key, QString filePath, QByteArray contentType,
    QDateTime now, Progress progress, std::shared_ptr<kolvane::network::TransferCancellation> cancellation)
{
    using kolvane::network::TransferCancellation;
    ObjectStorePutOutcome outcome;
    // A token cancelled earlier will not emit cancelled() again, so connecting the reply to it
    // later would not stop this put.
    if (TransferCancellation::stopped(cancellation)) {
        outcome.cancelled = true;
        outcome.error = QStringLiteral("PUT %1 cancelled").arg(key);
        co_return outcome;
    }
    auto file = std::make_unique<QFile>(filePath);
    if (!file->open(QIODevice::ReadOnly)) {
        outcome.error = QStringLiteral("cannot read %1: %2").arg(filePath, file->errorString());
        co_return outcome;
    }
    // Asked for on each put, so the source can hand out fresh credentials. Without a source the
    // default ones are empty and the next check refuses them.
    const ObjectStoreCredentials credentials = m_credentials ? m_credentials() : ObjectStoreCredentials();
    if (credentials.accessKeyId.isEmpty() || credentials.accessKeySecret.isEmpty()) {
        outcome.error = QStringLiteral("no credentials for the object store");
        co_return outcome;
    }
    // Must be settled before signing, since the type is both signed and sent.
    if (contentType.isEmpty())
        contentType = QByteArrayLiteral("application/octet-stream");

    const QByteArray date = ObjectStoreSignature::httpDate(now);
    ObjectStoreSignature::Headers storeHeaders;
    storeHeaders.append(qMakePair(QByteArray("x-oss-forbid-overwrite"), QByteArray("false")));
    storeHeaders.append(qMakePair(QByteArray("x-oss-object-acl"), QByteArray("public-read")));
    storeHeaders.append(qMakePair(QByteArray("x-oss-storage-class"), QByteArray("Standard")));
    storeHeaders.append(qMakePair(QByteArray("x-oss-date"), QByteArray(date)));
    storeHeaders.append(qMakePair(QByteArray("x-oss-security-token"), QByteArray(credentials.securityToken.toUtf8())));
    const QString resource = QLatin1Char('/') + m_location.bucket + QLatin1Char('/') + key;
    // The MD5 argument is empty, so its line in the signed text is blank, matching a request that
    // carries no Content-MD5 header.
    const QByteArray signature = ObjectStoreSignature::sign(credentials.accessKeySecret,
        ObjectStoreSignature::stringToSign("PUT", QByteArray(), contentType, date, storeHeaders, resource));

    QNetworkRequest request = m_location.requestFor(QUrl(m_location.publicUrl(key)));
    // Limits the time without any bytes moving, not the length of the whole upload.
    request.setTransferTimeout(TransferTimeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    // Read the size here: the file is moved into send() below and the pointer is null afterwards.
    request.setHeader(QNetworkRequest::ContentLengthHeader, file->size());
    for (const auto& [name, value] : storeHeaders)
        request.setRawHeader(name, value);
    request.setRawHeader("Authorization", ObjectStoreSignature::authorization(credentials.accessKeyId, signature));

    std::unique_ptr<QNetworkReply, ReplyDeleter> reply(SingleSend::send(*m_network, request, "PUT", std::move(file)));
    TransferCancellation::abortWhenCancelled(cancellation, reply.get());
    if (progress) {
        QObject::connect(
            // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
            reply.get(), &QNetworkReply::uploadProgress, reply.get(), [progress](qint64 sent, qint64 total) {
                // Qt reports (0, 0) once the reply has come; that is no progress.
                if (total > 0)
                    progress(sent, total);
            });
    }
    co_await qCoro(reply.get()).waitForFinished();

    // Becomes 0 when no HTTP response arrived, for example when the host refused the connection.
    outcome.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Comes before the general error check, because an abort is a reply error as well. A cancel
    // that arrives after a successful finish leaves the put successful.
    if (TransferCancellation::abortedByCancel(cancellation, *reply)) {
        outcome.cancelled = true;
        outcome.error = QStringLiteral("PUT %1 cancelled").arg(key);
        co_return outcome;
    }
    // The status is tested too, since Qt does not report each one outside 2xx as an error: a 304
    // has NoError but fails here.
    if (reply->error() != QNetworkReply::NoError || outcome.status < 200 || outcome.status > 299) {
        const QString code = storeErrorCode(reply->isOpen() ? reply->readAll() : QByteArray());
        // The arguments are filled in together in one pass, so a "%2" inside a key stays as it is.
        outcome.error = QStringLiteral("PUT %1 failed: HTTP %2 %3%4")
                            .arg(key, QString::number(outcome.status), reply->errorString(),
                                code.isEmpty() ? QString() : QStringLiteral(" (") + code + QLatin1Char(')'));
        co_return outcome;
    }
    outcome.ok = true;
    co_return outcome;
}
