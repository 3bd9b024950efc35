/*
 * Sends a local file to the object store under a key made from its content and gives back the
 * public address. An upload waits for a turn, renews the client when it is too old or its
 * credentials have expired, hashes the file on a worker and then puts it. Client, build time,
 * expiry and turn counts are shared by all uploads and changed without a lock, so calls belong on
 * one thread. They can still interleave at every co_await, so shared members may have changed
 * after one. Each turn taken has to be given back through endPutTurn.
 */
#include "services/upload/OSSUploadService.h"

#include "models/common/ResponseEnvelope.h"
#include "models/upload/OssAuthModel.h"
#include "platform/objectstore/ObjectStoreClient.h"
#include "services/core/Clock.h"
#include "services/core/GlobalData.h"
#include "services/core/HttpsClient.h"
#include "services/core/LogRedactor.h"
#include "services/core/LoggerManager.h"
#include "services/core/TokenService.h"
#include "services/upload/ObjectStoreSettings.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QCoroSignal>
#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QtConcurrent>

using Json = nlohmann::ordered_json;

namespace {
// A waiting put's turn: the put awaits `opened`, emitted when a running one ends.
class PutTurn : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
Q_SIGNALS:
    void opened();
};

// The one slot that instance(), the exit routine and resetForTest all work on.
std::unique_ptr<OSSUploadService>& holder()
{
    static std::unique_ptr<OSSUploadService> service;
    return service;
}
} // namespace

OSSUploadService& OSSUploadService::instance()
{
    std::unique_ptr<OSSUploadService>& service = holder();
    if (!service) {
        service.reset(new OSSUploadService);
        // Its client's network connections close while the application object still exists.
        static const bool cleanUp = [] {
            // Registered once, even if resetForTest leads to a second service: the routine empties
            // the holder, whichever service is in it by then.
            qAddPostRoutine([] { holder().reset(); });
            return true;
        }();
        Q_UNUSED(cleanUp);
    }
    return *service;
}

void OSSUploadService::resetForTest() { holder().reset(); }

QString OSSUploadService::objectKey(const QString& filePath, const QByteArray& contentMd5Hex, const QDate& day)
{
    // "a.b.JPG" contributes ".JPG" and a name without a dot contributes nothing. The same content
    // and extension on the same day give the same key, so sending a file again addresses the same
    // object.
    const QString name = QFileInfo(filePath).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot >= 0 ? name.mid(dot) : QString();
    return QStringLiteral("resource/uploads/") + day.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('/')
        + QString::fromLatin1(contentMd5Hex.toLower()) + extension;
}

QCoro::Task<std::optional<QByteArray>> OSSUploadService::contentDigest(QString filePath)
{
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy
    QFuture<std::optional<QByteArray>> future = QtConcurrent::run([filePath]() -> std::optional<QByteArray> {
        QFile file(filePath);
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        QCryptographicHash hash(QCryptographicHash::Md5);
        // Hashes from the open device, so a large file is not loaded whole. A read error gives
        // nothing rather than the digest of a part.
        if (!hash.addData(&file))
            return std::nullopt;
        return hash.result().toHex();
    });
    std::optional<QByteArray> digest = co_await qCoro(future).waitForFinished();
    co_return digest;
}

QByteArray OSSUploadService::contentTypeOf(const QString& filePath, const QString& key)
{
    const QMimeDatabase database;
    // Only an image type is taken from the content; any other finding falls through to the key's
    // extension.
    const QMimeType byContent = database.mimeTypeForFile(filePath, QMimeDatabase::MatchContent);
    if (byContent.isValid() && byContent.name().startsWith(QStringLiteral("image/")))
        return byContent.name().toLatin1();
    const QString name = key.section(QLatin1Char('/'), -1);
    if (!name.contains(QLatin1Char('.')))
        return QByteArrayLiteral("application/octet-stream");
    const QMimeType byName = database.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    if (!byName.isValid() || byName.isDefault())
        return QByteArrayLiteral("application/octet-stream");
    return byName.name().toLatin1();
}

// An expiration that could not be parsed does not force a rebuild; the client's age alone decides
// then.
bool OSSUploadService::needsRebuild(
    const std::optional<QDateTime>& builtAt, const QDateTime& expiration, const QDateTime& now)
{
    if (!builtAt)
        return true;
    // Whole minutes, truncated: 54 min 59 s is still 54.
    if (builtAt->secsTo(now) / 60 >= RebuildMinutes)
        return true;
    // Credentials that ran out early would only earn refusals from the store.
    return expiration.isValid() && now >= expiration;
}

QCoro::Task<std::optional<OssAuthData>> OSSUploadService::_authGetter()
{
    try {
        HttpsClient client;
        Json query = Json::object();
        query["user_id"] = GlobalData::userId;
        const std::optional<Json> reply = co_await client.get(AuthPath, query);
        const std::optional<ResponseEnvelope> envelope = ResponseEnvelope::read(reply);
        if (!envelope || !envelope->ok()) {
            const QString why = envelope ? envelope->message : ResponseEnvelope::NoReplyMessage;
            LoggerManager::error(QStringLiteral("获取阿里云上传授权失败: ") + why);
            co_return std::nullopt;
        }
        // The renewed session token is kept even when the credentials do not read.
        co_await TokenService::renewData(envelope->token);
        const OssAuthModel model = OssAuthModel::fromJson(*reply);
        // Registered before anything further is logged, because uploadImage later passes store
        // errors through LogRedactor::scrub.
        LogRedactor::addSecret(model.data.accessKeySecret);
        LogRedactor::addSecret(model.data.securityToken);
        LoggerManager::info(QStringLiteral("获取阿里云上传授权成功，有效期至 ") + model.data.expiration);
        co_return model.data;
    } catch (const std::exception& e) {
        LoggerManager::error(QStringLiteral("获取阿里云上传授权失败: ") + QString::fromUtf8(e.what()));
    }
    co_return std::nullopt;
}

QCoro::Task<bool> OSSUploadService::initOSSClient()
{
    // The members change only once credentials have come. After a failure the old client keeps its
    // old build time, so needsRebuild still asks for a new one at the next upload.
    const std::optional<OssAuthData> auth = co_await _authGetter();
    if (!auth) {
        LoggerManager::error(QStringLiteral("阿里云客户端创建失败：没有取得上传授权"));
        co_return false;
    }
    ObjectStoreCredentials credentials;
    credentials.accessKeyId = auth->accessKeyId;
    credentials.accessKeySecret = auth->accessKeySecret;
    credentials.securityToken = auth->securityToken;
    // The lambda owns a copy of the credentials, so a later rebuild does not alter a client that
    // another upload is still sending through.
    m_client
        = std::make_shared<ObjectStoreClient>(ObjectStoreSettings::location(), [credentials]() { return credentials; });
    m_clientTime = Clock::now();
    m_expiration = QDateTime::fromString(auth->expiration, Qt::ISODateWithMs);
    // Second try for a text the first format does not accept. If both fail, m_expiration stays
    // invalid and only the age rule applies.
    if (!m_expiration.isValid())
        m_expiration = QDateTime::fromString(auth->expiration, Qt::ISODate);
    LoggerManager::info(QStringLiteral("阿里云客户端已创建"));
    co_return true;
}

QCoro::Task<> OSSUploadService::takePutTurn()
{
    // The second condition keeps the order: a newcomer queues behind those already waiting instead
    // of taking a place freed for them.
    if (m_runningPuts < MaxRunningPuts && m_waitingPuts.isEmpty()) {
        ++m_runningPuts;
        co_return;
    }
    // Held here as well as in the list, so the object outlives its removal by endPutTurn until
    // this coroutine has resumed.
    const auto turn = std::make_shared<PutTurn>();
    m_waitingPuts.append(turn);
    // endPutTurn has counted this put in before it opens the turn.
    co_await qCoro(turn.get(), &PutTurn::opened);
}

void OSSUploadService::endPutTurn()
{
    --m_runningPuts;
    while (m_runningPuts < MaxRunningPuts && !m_waitingPuts.isEmpty()) {
        const std::shared_ptr<QObject> turn = m_waitingPuts.takeFirst();
        // Counted before the signal, since the emission may resume the waiting put at once and
        // lead back into this function. With four running and two waiting, one ending drops the
        // count to 3, the first waiter raises it to 4 and the loop stops.
        ++m_runningPuts;
        // The cast holds because takePutTurn appends nothing but PutTurn objects.
        Q_EMIT static_cast<PutTurn*>(turn.get())->opened();
    }
}

QCoro::Task<std::optional<QString>> OSSUploadService::uploadImage(
    QString filePath, Progress progress, std::shared_ptr<kolvane::network::TransferCancellation> cancellation)
{
    QString failure;
    std::optional<QString> address;
    // The whole send is one turn, the credentials check included: a put that
    // waited long must not go out with credentials that ran out meanwhile.
    co_await takePutTurn();
    try {
        // Its turn may have come after the work was called off.
        if (kolvane::network::TransferCancellation::stopped(cancellation))
            throw std::runtime_error("cancelled");
        if (needsRebuild(m_clientTime, m_expiration, Clock::now())) {
            const bool built = co_await initOSSClient();
            if (!built)
                throw std::runtime_error("OSS客户端初始化失败");
        }
        const std::optional<QByteArray> digest = co_await contentDigest(filePath);
        if (!digest)
            throw std::runtime_error(QStringLiteral("无法读取文件 %1").arg(filePath).toStdString());
        // The day is read after hashing, so a file hashed across midnight is filed under the new
        // day.
        const QString key = objectKey(filePath, *digest, Clock::now().date());
        if (!m_client)
            co_await initOSSClient();
        // Held here: a rebuild by another upload meanwhile must not free the
        // client this one is sending through.
        const std::shared_ptr<ObjectStoreClient> client = m_client;
        if (!client)
            throw std::runtime_error("OSS客户端初始化失败");
        if (!client->location().isValid())
            throw std::runtime_error("对象存储的地址没有设置 (oss_endpoint)");
        const QByteArray contentType = contentTypeOf(filePath, key);
        const QDateTime now = Clock::now();
        const ObjectStorePutOutcome outcome
            = co_await client->putObject(key, filePath, contentType, now, progress, cancellation);
        // The outcome reports a refused put as a value; throwing joins it to the other failures.
        if (!outcome.ok)
            throw std::runtime_error(outcome.error.toStdString());
        address = client->location().publicUrl(key);
    } catch (const std::exception& e) {
        // Only kept here; the logging waits until the turn has been given back.
        failure = QString::fromUtf8(e.what());
    }
    // Success and caught failures both pass here. A co_return inside the try block would skip it
    // and lose one of the MaxRunningPuts places for the rest of the run.
    endPutTurn();
    if (address) {
        LoggerManager::info(QStringLiteral("阿里云上传图片成功: ") + *address);
        co_return address;
    }
    LoggerManager::error(QStringLiteral("阿里云上传图片失败: ") + LogRedactor::scrub(failure));
    co_return std::nullopt;
}

#include "OSSUploadService.moc"
