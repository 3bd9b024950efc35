#include "PlatformDouble.h"

#include <QCryptographicHash>
#include <QDateTime>

PlatformDouble::PlatformDouble(QString salt, QObject* parent) : QObject(parent), m_salt(std::move(salt))
{
    m_server.setFallback([this](const RecordedRequest& request) { return dispatch(request); });
}

bool PlatformDouble::start(quint16 port, QString* error) { return m_server.start(port, error); }

QByteArray PlatformDouble::signatureOf(const QString& salt, const QByteArray& timeText)
{
    return QCryptographicHash::hash(salt.toUtf8() + timeText, QCryptographicHash::Md5).toHex();
}

nlohmann::ordered_json PlatformDouble::envelope(qint64 code, const nlohmann::ordered_json& data,
                                                const QString& message, const QString& token,
                                                const nlohmann::ordered_json& exdata)
{
    return nlohmann::ordered_json{{"code", code},
                                  {"data", data},
                                  {"exdata", exdata},
                                  {"message", message.toStdString()},
                                  {"time", QDateTime::currentSecsSinceEpoch()},
                                  {"token", token.toStdString()}};
}

SandboxResponse PlatformDouble::json(const nlohmann::ordered_json& body, int status)
{
    return SandboxResponse::json(QByteArray::fromStdString(body.dump()), status);
}

void PlatformDouble::on(const QByteArray& method, const QString& path, Handler handler)
{
    m_handlers.insert(QString::fromLatin1(method.toUpper()) + QLatin1Char(' ') + SandboxServer::normalisePath(path),
                      std::move(handler));
}

void PlatformDouble::reply(const QByteArray& method, const QString& path, const nlohmann::ordered_json& envelope)
{
    on(method, path, [envelope](const RecordedRequest&) { return json(envelope); });
}

void PlatformDouble::announceLatestVersion(const nlohmann::ordered_json& data)
{
    reply("GET", LatestVersionPath, envelope(0, data));
}

QList<RecordedRequest> PlatformDouble::acceptedTo(const QString& path) const
{
    QList<RecordedRequest> found;
    const QString wanted = SandboxServer::normalisePath(path);
    for (const RecordedRequest& r : m_accepted) {
        if (r.path == wanted)
            found.append(r);
    }
    return found;
}

void PlatformDouble::clearRecords()
{
    m_accepted.clear();
    m_rejected.clear();
    m_server.clearRequests();
}

SandboxResponse PlatformDouble::dispatch(const RecordedRequest& request)
{
    const QByteArray time = request.header("verify-time");
    const QByteArray signature = request.header("verify-encrypt");
    if (time.isEmpty() || signature != signatureOf(m_salt, time)) {
        m_rejected.append(request);
        return json(envelope(401, nullptr, QStringLiteral("签名错误")), 401);
    }
    m_accepted.append(request);
    Q_EMIT requestAccepted(request);
    const Handler handler = m_handlers.value(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path);
    if (!handler)
        return json(envelope(404, nullptr, QStringLiteral("sandbox: no handler for ") + request.path), 404);
    return handler(request);
}
