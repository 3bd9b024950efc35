/*
 * Imitates an object store: it issues temporary credentials, checks uploads against them and keeps
 * the accepted objects in memory by key. A request passes the host check in handle and goes on to
 * put or get; whatever fails ends in refuse, which both records and answers. Credentials must be
 * issued before a PUT can succeed, since put looks up the secret by access key id. Objects may
 * also be placed directly, without a request.
 */
#include "ObjectStoreDouble.h"

#include "PlatformDouble.h"
#include "platform/objectstore/ObjectStoreSignature.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QUrlQuery>

namespace {
// 12 random bytes become 16 characters, 24 become 32 and 48 become 64. The URL-safe alphabet has
// no colon, so an id made from it cannot upset the split at the colon in put.
QString randomText(int bytes)
{
    QByteArray random(bytes, Qt::Uninitialized);
    for (char& c : random)
        c = char(QRandomGenerator::global()->bounded(256));
    return QString::fromLatin1(random.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

const QStringList KnownAcls = { QStringLiteral("default"), QStringLiteral("private"), QStringLiteral("public-read"),
    QStringLiteral("public-read-write") };
const QStringList KnownClasses
    = { QStringLiteral("Standard"), QStringLiteral("IA"), QStringLiteral("Archive"), QStringLiteral("ColdArchive") };
} // namespace

ObjectStoreDouble::ObjectStoreDouble(QString endpoint, QObject* parent)
    : QObject(parent)
    , m_endpoint(std::move(endpoint))
{
    m_server.setFallback([this](const RecordedRequest& request) { return handle(request); });
}

bool ObjectStoreDouble::start(quint16 port, QString* error) { return m_server.start(port, error); }

// With port 0 the system picks the port, so ask after start. A client connects here but must still
// send bucketHost() as its Host, or handle refuses it.
QString ObjectStoreDouble::connectAddress() const
{
    return QStringLiteral("127.0.0.1:") + QString::number(m_server.port());
}

ObjectStoreDouble::Credentials ObjectStoreDouble::issue(qint64 lifetimeSeconds)
{
    Credentials c;
    c.accessKeyId = QStringLiteral("STS.") + randomText(12);
    c.accessKeySecret = randomText(24);
    c.securityToken = QStringLiteral("CAIS") + randomText(48);
    c.expiration = QDateTime::currentDateTimeUtc().addSecs(lifetimeSeconds);
    // Earlier credentials stay usable until they expire; issuing adds to them and replaces only
    // m_last. A lifetime of 0 or less gives credentials that put already treats as expired.
    m_issued.insert(c.accessKeyId, c);
    m_last = c;
    return c;
}

nlohmann::ordered_json ObjectStoreDouble::credentialsJson(const Credentials& c)
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["accessKeyId"] = c.accessKeyId.toStdString();
    j["access KeySecret"] = c.accessKeySecret.toStdString();
    j["securityToken"] = c.securityToken.toStdString();
    // This form drops the milliseconds, so the client may read an expiry up to a second earlier
    // than the one put applies.
    j["expiration"] = c.expiration.toString(Qt::ISODate).toStdString();
    return j;
}

void ObjectStoreDouble::serveCredentials(PlatformDouble& platform, qint64 lifetimeSeconds)
{
    // The handler keeps a plain pointer to this object, which must therefore outlive the
    // platform's use of the path.
    platform.on("GET", CredentialsPath, [this, lifetimeSeconds](const RecordedRequest& r) {
        return PlatformDouble::json(PlatformDouble::envelope(
            0, credentialsJson(issue(lifetimeSeconds)), {}, QString::fromUtf8(r.header("Authorization"))));
    });
}

// Skips the checks of put and replaces an object of the same key. The ACL is public-read so that
// get will serve it.
void ObjectStoreDouble::putObject(const QString& key, const QByteArray& body, const QByteArray& contentType)
{
    m_objects.insert(key, StoredObject { body, contentType, "public-read", "Standard" });
}

// Issued credentials are kept, so a client that already holds some can go on uploading afterwards.
void ObjectStoreDouble::clear()
{
    m_objects.clear();
    m_accepted.clear();
    m_refusals.clear();
    m_processQueries.clear();
    m_server.clearRequests();
}

SandboxResponse ObjectStoreDouble::refuse(int status, const QString& code, const QString& detail)
{
    m_refusals.append(code + QStringLiteral(": ") + detail);
    // The detail can hold text from the request, such as a key with "&" or "<", which would break
    // the XML unless escaped. The record above keeps it as it was.
    const QByteArray body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>" + code.toUtf8()
        + "</Code><Message>" + detail.toHtmlEscaped().toUtf8() + "</Message></Error>";
    return SandboxResponse::bytes(body, "application/xml", status);
}

SandboxResponse ObjectStoreDouble::handle(const RecordedRequest& request)
{
    // The port is cut off before comparing, and case is ignored as host names require.
    const QString host = QString::fromUtf8(request.header("Host")).section(QLatin1Char(':'), 0, 0);
    if (host.compare(bucketHost(), Qt::CaseInsensitive) != 0)
        return refuse(400, QStringLiteral("InvalidBucketName"),
            QStringLiteral("the Host header does not name the bucket: ") + QString::fromUtf8(request.header("Host")));
    if (request.method == "PUT")
        return put(request);
    if (request.method == "GET")
        return get(request);
    return refuse(405, QStringLiteral("MethodNotAllowed"), QString::fromLatin1(request.method));
}

SandboxResponse ObjectStoreDouble::put(const RecordedRequest& request)
{
    // Drops the leading slash: "/a/b.jpg" is stored under "a/b.jpg", and "/" leaves no key.
    const QString key = request.path.mid(1);
    if (key.isEmpty())
        return refuse(400, QStringLiteral("InvalidObjectName"), QStringLiteral("no key"));

    const QByteArray authorization = request.header("Authorization");
    if (!authorization.startsWith("OSS ") || !authorization.contains(':'))
        return refuse(403, QStringLiteral("AccessDenied"), QStringLiteral("no OSS authorization"));
    // What follows "OSS " is the id, a colon and the signature, split at the first colon.
    const QByteArray credential = authorization.mid(4);
    const qsizetype colon = credential.indexOf(':');
    const QString id = QString::fromUtf8(credential.left(colon));
    const QByteArray signature = credential.mid(colon + 1);
    // Must come before m_issued[id], which would insert an empty record for an unknown id.
    if (!m_issued.contains(id))
        return refuse(403, QStringLiteral("InvalidAccessKeyId"), QStringLiteral("unknown access key id"));
    const Credentials& credentials = m_issued[id];
    if (QDateTime::currentDateTimeUtc() >= credentials.expiration)
        return refuse(403, QStringLiteral("SecurityTokenExpired"), QStringLiteral("the credentials have expired"));
    if (request.header("x-oss-security-token") != credentials.securityToken.toUtf8())
        return refuse(403, QStringLiteral("InvalidSecurityToken"), QStringLiteral("the security token does not match"));

    // x-oss-date wins over Date when both are sent. The text is used exactly as it arrived,
    // because the signature covers it.
    QByteArray date = request.header("x-oss-date");
    if (date.isEmpty())
        date = request.header("Date");
    if (date.isEmpty())
        return refuse(403, QStringLiteral("AccessDenied"), QStringLiteral("no date"));
    // The signed resource is "/" + Bucket + "/a.jpg" for the path "/a.jpg": the bucket is part of
    // it although the request names it only in the Host.
    const QByteArray expected = ObjectStoreSignature::sign(credentials.accessKeySecret,
        ObjectStoreSignature::stringToSign(request.method, request.header("Content-MD5"),
            request.header("Content-Type"), date, request.headers, QLatin1Char('/') + Bucket + request.path));
    if (expected != signature)
        return refuse(403, QStringLiteral("SignatureDoesNotMatch"), QStringLiteral("the signature does not match"));

    // The options are looked at only after the signature, so a wrongly signed request gets 403
    // whatever they hold. A missing ACL is accepted and stored empty, and get then refuses the
    // object as not public.
    const QByteArray acl = request.header("x-oss-object-acl");
    if (!acl.isEmpty() && !KnownAcls.contains(QString::fromLatin1(acl)))
        return refuse(
            400, QStringLiteral("InvalidArgument"), QStringLiteral("unknown ACL ") + QString::fromLatin1(acl));
    const QByteArray storageClass = request.header("x-oss-storage-class");
    if (!storageClass.isEmpty() && !KnownClasses.contains(QString::fromLatin1(storageClass)))
        return refuse(400, QStringLiteral("InvalidArgument"),
            QStringLiteral("unknown storage class ") + QString::fromLatin1(storageClass));
    // Only "true", in any case, protects an existing key; "false" or no header lets the upload
    // replace it.
    const QByteArray forbid = request.header("x-oss-forbid-overwrite").toLower();
    if (!forbid.isEmpty() && forbid != "true" && forbid != "false")
        return refuse(400, QStringLiteral("InvalidArgument"), QStringLiteral("x-oss-forbid-overwrite"));
    if (forbid == "true" && m_objects.contains(key))
        return refuse(409, QStringLiteral("FileAlreadyExists"), key);
    bool lengthOk = false;
    // A missing or non-numeric header fails the conversion and is refused like a wrong length.
    const qint64 length = request.header("Content-Length").toLongLong(&lengthOk);
    if (!lengthOk || length != request.body.size())
        return refuse(400, QStringLiteral("IncompleteBody"), QStringLiteral("Content-Length does not match the body"));

    // Reached only when every check has passed, so a refused PUT changes neither the objects nor
    // the accepted list.
    m_objects.insert(key, StoredObject { request.body, request.header("Content-Type"), acl, storageClass });
    m_accepted.append(request);
    SandboxResponse response = SandboxResponse::bytes(QByteArray(), "application/xml", 200);
    // The MD5 of the body as upper-case hex inside double quotes, which belong to the header
    // value.
    response.headers.append(
        { "ETag", '"' + QCryptographicHash::hash(request.body, QCryptographicHash::Md5).toHex().toUpper() + '"' });
    return response;
}

SandboxResponse ObjectStoreDouble::get(const RecordedRequest& request)
{
    const QString key = request.path.mid(1);
    // Recorded before the object is looked up, so a GET that ends in 404 or 403 leaves its value
    // too.
    for (const auto& [name, value] : request.query) {
        if (name == QStringLiteral("x-oss-process"))
            m_processQueries.append(value);
    }
    const auto it = m_objects.constFind(key);
    if (it == m_objects.constEnd())
        return refuse(404, QStringLiteral("NoSuchKey"), key);
    // Reading depends on the ACL alone: "private", "default" and an empty ACL are all refused,
    // even if the request carries an Authorization header.
    if (it->acl != "public-read" && it->acl != "public-read-write")
        return refuse(403, QStringLiteral("AccessDenied"), QStringLiteral("the object is not public"));
    return SandboxResponse::bytes(it->body, it->contentType.isEmpty() ? "application/octet-stream" : it->contentType);
}
