#pragma once

#include "app_export.h"
#include "models/upload/OssAuthData.h"
#include "platform/network/TransferCancellation.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class ObjectStoreClient;

// Puts local files into the platform's bucket and gives their public
// addresses. The platform hands out temporary credentials; the service builds
// a store client with them and builds a new one once that client is 55
// minutes old or the credentials have expired, whichever comes first.
// Failures never escape: they are logged (without the secret or token) and
// the upload gives nothing. One instance for the run, on the event loop.
//
// At most `MaxRunningPuts` objects are sent at once; later ones wait their
// turn before their request is made. The network layer would otherwise queue
// them behind its few connections per host with their transfer time-out
// already running, and a big batch (30 pictures of 100 MB with their copies)
// would see the waiting ones cancelled before they had sent a byte.
class APP_EXPORT OSSUploadService {
public:
    using Progress = std::function<void(qint64 sent, qint64 total)>;

    static inline const QString AuthPath = QStringLiteral("mobileapp/common/aliupload/get_oss_auth");
    static constexpr int RebuildMinutes = 55;
    static constexpr int MaxRunningPuts = 4;

    static OSSUploadService& instance();

    // The object's public address, or nothing. `progress` gets the bytes of
    // the request body sent so far and their total. Once `cancellation` is
    // cancelled nothing more of it is sent.
    QCoro::Task<std::optional<QString>> uploadImage(QString filePath, Progress progress = {},
        std::shared_ptr<kolvane::network::TransferCancellation> cancellation = {});
    // Fetches credentials and builds a new client; false (the old client kept)
    // when no credentials came.
    QCoro::Task<bool> initOSSClient();
    static QCoro::Task<std::optional<OssAuthData>> _authGetter();

    // "resource/uploads/" + yyyyMMdd + "/" + MD5 of the content (32 hex) +
    // the base name's extension as it is written. The content, not the name:
    // two different IMG_0001.JPG of one day must not replace each other.
    static QString objectKey(const QString& filePath, const QByteArray& contentMd5Hex, const QDate& day);
    // Lower-case hex MD5 of the file's bytes, read on a worker; nothing when
    // the file cannot be read.
    static QCoro::Task<std::optional<QByteArray>> contentDigest(QString filePath);
    // What the bytes are when they are a picture (a PNG under a ".jpg" name
    // is sent as a PNG); else the type of the key's extension; else
    // "application/octet-stream".
    static QByteArray contentTypeOf(const QString& filePath, const QString& key);
    static bool needsRebuild(
        const std::optional<QDateTime>& builtAt, const QDateTime& expiration, const QDateTime& now);

    bool hasClient() const { return m_client != nullptr; }
    std::optional<QDateTime> clientTime() const { return m_clientTime; }
    // Puts being sent now, and puts waiting for their turn.
    int runningPuts() const { return m_runningPuts; }
    int waitingPuts() const { return static_cast<int>(m_waitingPuts.size()); }

    static void resetForTest();

private:
    OSSUploadService() = default;
    // Waits until fewer than MaxRunningPuts puts run, then counts this one in.
    QCoro::Task<> takePutTurn();
    // Counts a put out and lets the longest-waiting one go.
    void endPutTurn();

    std::shared_ptr<ObjectStoreClient> m_client;
    std::optional<QDateTime> m_clientTime;
    QDateTime m_expiration;
    int m_runningPuts = 0;
    QList<std::shared_ptr<QObject>> m_waitingPuts;
};
