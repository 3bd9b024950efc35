#pragma once

#include "SandboxCertificate.h"
#include "SandboxServer.h"
#include "platform/chat/ChatEngine.h"
#include "platform/chat/ChatRecordedCall.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class QWebSocketServer;
class ChatServiceSession;
class SlowReadRelay;

// The chat service on 127.0.0.1: a WebSocket server over TLS (its own certificate)
// in front of one ChatEngine, one session per connection. It holds the signature key
// the platform's signature endpoint signs with and accepts only its own app id.
// Tests read back every request (the signature only as a flag) and can delay or
// silence an operation, carry one out and lose its answer, drop every connection, refuse new ones and push frames.
class ChatServiceDouble : public QObject {
    Q_OBJECT
public:
    ChatServiceDouble(const QByteArray& signatureKey, qint64 appId, QObject* parent = nullptr);
    ~ChatServiceDouble() override;

    // Port 0 picks a free one. False with a reason on failure.
    bool start(quint16 port = 0, QString* error = nullptr);
    QUrl url() const; // "wss://127.0.0.1:<port>"
    QByteArray certificatePem() const { return m_certificate.certificatePem; }
    QString caFile() const { return m_caFile; }
    qint64 appId() const { return m_appId; }
    kolvane::chat::ChatEngine& engine() { return m_engine; }

    // Files are uploaded to and fetched from this HTTPS server (the platform double's in
    // the sandbox program) under unguessable paths; by default the service starts its own.
    void serveFilesOn(SandboxServer& server) { m_files = &server; }
    SandboxServer* fileServer() const { return m_files; }
    static constexpr qint64 MaxFileBytes = qint64(100) * 1024 * 1024;

    // An upload ticket: single use, for one file of the given size.
    struct UploadTicket {
        QString id;
        QString userID;
        QString name;
        QString kind;
        qint64 size = 0;
        QString path;
        QByteArray data;
        bool uploaded = false;
    };
    kolvane::chat::ChatResult<kolvane::chat::ordered_json> requestUpload(
        const QString& userID, const QString& name, qint64 size, const QString& kind);
    // The ticket, once, when its file has arrived whole; it is then served for download.
    std::optional<UploadTicket> takeTicket(const QString& userID, const QString& ticket);
    QUrl fileUrl(const QString& path) const;
    // Uploads from now on go through a relay that reads them at this rate (0: at once).
    void readUploadsAt(qint64 bytesPerSecond) { m_uploadBytesPerSecond = bytesPerSecond; }
    // Uploads from now on go through a relay that reads nothing of them.
    void stallUploads() { m_uploadBytesPerSecond = StalledUploads; }

    // What the platform's signature endpoint would hand out for the user.
    QString signatureFor(const QString& userID, qint64 lifetimeSeconds = 7 * 24 * 3600) const;
    // The service's own side, for seeding: acts as `userID` without a connection.
    // A connected session of that user is ended as by a sign-in elsewhere.
    kolvane::chat::ChatResult<kolvane::chat::ChatMessage> sendAs(const QString& userID,
        const kolvane::chat::ChatMessage& message, const kolvane::chat::ChatSendOptions& options);
    kolvane::chat::ChatResult<> befriend(const QString& userID, const QString& otherID);
    kolvane::chat::ChatResult<> reactAs(const QString& userID, const QString& msgID, const QString& reactionID);
    kolvane::chat::ChatResult<> applyForFriendship(const QString& fromID, const QString& toID, const QString& wording);
    // `fromID` asks to join the group, as its own client would; the owner hears of it.
    kolvane::chat::ChatResult<> applyToJoinGroup(const QString& fromID, const QString& groupID, const QString& message);

    // Test controls. A silenced operation is never answered; a delayed one later.
    void silence(const QString& op) { m_silenced.insert(op, true); }
    void delay(const QString& op, int ms) { m_delays.insert(op, ms); }
    // Answers each file upload (the PUT to a ticket's address) this much later.
    void delayUploads(int ms) { m_uploadDelayMs = ms; }
    // The operation is carried out as usual and its answer never sent: a reply lost on the way.
    void loseAnswers(const QString& op) { m_lostAnswers.insert(op, true); }
    // The operation's requests wait, neither carried out nor answered, until `release`:
    // the answer comes exactly when the test has done what it does meanwhile.
    void hold(const QString& op) { m_held.insert(op); }
    // Carries out the held requests of the operation in their order and answers them
    // (unless its answers are lost).
    void release(const QString& op);
    // The next `times` requests of the operation are refused with this code.
    void failNext(const QString& op, int times, int code, const QString& desc);
    void clearFaults();
    void refuseConnections(bool refuse) { m_refusing = refuse; }
    void dropAll();
    void pushToAll(const QString& frameText);
    int sessionCount() const;

    QList<kolvane::chat::ChatRecordedCall> requests() const { return m_requests; }
    QStringList operations() const;
    void clearRequests() { m_requests.clear(); }

Q_SIGNALS:
    void requestReceived(const kolvane::chat::ChatRecordedCall& call);
    void released(const QString& op);

private:
    friend class ChatServiceSession;
    void accept();
    void record(const kolvane::chat::ChatRecordedCall& call);
    // Signs `userID` in for the one act, as a client of its own would be.
    kolvane::chat::ChatResult<> asUser(const QString& userID,
        const std::function<kolvane::chat::ChatResult<>(kolvane::chat::ChatEngineObserver*)>& act);
    bool isSilenced(const QString& op) const { return m_silenced.contains(op); }
    bool losesAnswers(const QString& op) const { return m_lostAnswers.contains(op); }
    bool holds(const QString& op) const { return m_held.contains(op); }
    // A refusal the tests asked for, used up by this request.
    std::optional<std::pair<int, QString>> takeFailure(const QString& op);
    int delayOf(const QString& op) const { return m_delays.value(op, 0); }

    kolvane::chat::ChatEngine m_engine;
    QByteArray m_signatureKey;
    qint64 m_appId = 0;
    SandboxCertificate m_certificate;
    QTemporaryDir m_dir;
    QString m_caFile;
    QWebSocketServer* m_server = nullptr;
    QList<QPointer<ChatServiceSession>> m_sessions;
    QTimer m_expiryTimer;
    bool m_refusing = false;
    QHash<QString, bool> m_silenced;
    QHash<QString, bool> m_lostAnswers;
    QSet<QString> m_held;
    QHash<QString, int> m_delays;
    int m_uploadDelayMs = 0;
    struct Failure {
        int times = 0;
        int code = 0;
        QString desc;
    };
    QHash<QString, Failure> m_failures;
    QList<kolvane::chat::ChatRecordedCall> m_requests;
    // What a sender's local id became, so that a resend makes nothing new.
    QHash<QString, QString> m_sentByLocalId;
    SandboxServer* m_files = nullptr;
    std::unique_ptr<SandboxServer> m_ownFiles;
    QHash<QString, UploadTicket> m_tickets;
    static constexpr qint64 StalledUploads = -1;
    qint64 m_uploadBytesPerSecond = 0;
    std::unique_ptr<SlowReadRelay> m_slowUploads;
};
