#pragma once

#include "SandboxServer.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

class PlatformDouble;

// The object store's loopback double. It hands temporary credentials to the
// platform double and checks every PUT as the store does: the Host names the
// bucket, the access key id and security token are ones it issued and that
// have not expired, the header signature recomputed from the headers that
// arrived with the secret it issued matches, the ACL and storage class are
// ones the store knows, "x-oss-forbid-overwrite: true" refuses an existing
// key, and Content-Length is the body's. Accepted objects are kept and served
// back on GET; an image-processing query is recorded (the picture is served
// as stored).
class ObjectStoreDouble : public QObject {
    Q_OBJECT
public:
    static inline const QString Bucket = QStringLiteral("kolvane-brenmo");
    static inline const QString DefaultEndpoint = QStringLiteral("oss-cn-sandbox.aliyuncs.com");
    static inline const QString CredentialsPath = QStringLiteral("/mobileapp/common/aliupload/get_oss_auth");

    struct StoredObject {
        QByteArray body;
        QByteArray contentType;
        QByteArray acl;
        QByteArray storageClass;
    };
    struct Credentials {
        QString accessKeyId;
        QString accessKeySecret;
        QString securityToken;
        QDateTime expiration; // UTC
    };

    explicit ObjectStoreDouble(QString endpoint = DefaultEndpoint, QObject* parent = nullptr);

    bool start(quint16 port = 0, QString* error = nullptr);
    SandboxServer& server() { return m_server; }
    QString caFile() const { return m_server.caFile(); }
    QString endpoint() const { return m_endpoint; }
    QString bucketHost() const { return Bucket + QLatin1Char('.') + m_endpoint; }
    // What the client's `oss_connect` setting must hold: "127.0.0.1:<port>".
    QString connectAddress() const;

    // Fresh credentials, valid `lifetimeSeconds` from now.
    Credentials issue(qint64 lifetimeSeconds = 3600);
    // The credentials issued last (nothing issued: empty).
    Credentials lastIssued() const { return m_last; }
    // The credentials record as the platform writes it (note the key "access KeySecret").
    static nlohmann::ordered_json credentialsJson(const Credentials& credentials);
    // Answers the platform's credentials call with fresh credentials each time.
    void serveCredentials(PlatformDouble& platform, qint64 lifetimeSeconds = 3600);

    QHash<QString, StoredObject> objects() const { return m_objects; }
    bool contains(const QString& key) const { return m_objects.contains(key); }
    void putObject(const QString& key, const QByteArray& body, const QByteArray& contentType);
    // Accepted and refused PUTs, and the x-oss-process values of served GETs.
    QList<RecordedRequest> acceptedPuts() const { return m_accepted; }
    QStringList refusals() const { return m_refusals; }
    QStringList processQueries() const { return m_processQueries; }
    void clear();

private:
    SandboxResponse handle(const RecordedRequest& request);
    SandboxResponse put(const RecordedRequest& request);
    SandboxResponse get(const RecordedRequest& request);
    SandboxResponse refuse(int status, const QString& code, const QString& detail);

    SandboxServer m_server;
    QString m_endpoint;
    QHash<QString, Credentials> m_issued; // by access key id
    Credentials m_last;
    QHash<QString, StoredObject> m_objects;
    QList<RecordedRequest> m_accepted;
    QStringList m_refusals;
    QStringList m_processQueries;
};
