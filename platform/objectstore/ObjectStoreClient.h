#pragma once

#include "app_export.h"
#include "platform/network/TransferCancellation.h"
#include "platform/objectstore/ObjectStoreLocation.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <functional>
#include <memory>

class QNetworkAccessManager;

// Temporary credentials handed out by the platform for the store.
struct APP_EXPORT ObjectStoreCredentials {
    QString accessKeyId;
    QString accessKeySecret;
    QString securityToken;
};

struct APP_EXPORT ObjectStorePutOutcome {
    bool ok = false;
    int status = 0;
    QString error; // never holds a credential
    bool cancelled = false; // ended by its cancellation, not by a fault
};

// Puts files into one bucket with the store's signed PUT. The body is streamed
// from the file on disk, so a large picture never sits in memory whole.
class APP_EXPORT ObjectStoreClient {
public:
    using CredentialSource = std::function<ObjectStoreCredentials()>;
    using Progress = std::function<void(qint64 sent, qint64 total)>;

    static constexpr int TransferTimeoutMs = 30000;

    ObjectStoreClient(ObjectStoreLocation location, CredentialSource credentials);
    ~ObjectStoreClient();
    ObjectStoreClient(const ObjectStoreClient&) = delete;
    ObjectStoreClient& operator=(const ObjectStoreClient&) = delete;

    const ObjectStoreLocation& location() const { return m_location; }

    // Public-read, storage class Standard, overwriting allowed. `now` dates
    // the request (and so its signature). The caller keeps the client alive
    // until the task ends. Once `cancellation` is cancelled the put is not
    // sent, or is aborted on its way.
    QCoro::Task<ObjectStorePutOutcome> putObject(QString key, QString filePath, QByteArray contentType, QDateTime now,
        Progress progress = {}, std::shared_ptr<kolvane::network::TransferCancellation> cancellation = {});

private:
    ObjectStoreLocation m_location;
    CredentialSource m_credentials;
    std::unique_ptr<QNetworkAccessManager> m_network;
};
