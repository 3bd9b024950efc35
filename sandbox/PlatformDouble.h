#pragma once

#include "SandboxServer.h"

#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

// The platform server's loopback double. Every request must carry a
// "verify-encrypt" that is the MD5 of the salt it was given followed by its
// "verify-time"; others are answered 401 and kept apart. Accepted requests are
// recorded and answered by the handlers installed per method and path.
class PlatformDouble : public QObject {
    Q_OBJECT
public:
    using Handler = SandboxServer::Handler;

    explicit PlatformDouble(QString salt, QObject* parent = nullptr);

    bool start(quint16 port = 0, QString* error = nullptr);

    SandboxServer& server() { return m_server; }
    QUrl baseUrl() const { return m_server.baseUrl(); }
    QString caFile() const { return m_server.caFile(); }

    QString salt() const { return m_salt; }
    void setSalt(const QString& salt) { m_salt = salt; }

    // "mobileapp/x" and "/mobileapp/x" name the same path.
    void on(const QByteArray& method, const QString& path, Handler handler);
    // Answers a path with a fixed envelope every time.
    void reply(const QByteArray& method, const QString& path, const nlohmann::ordered_json& envelope);

    static inline const QString LatestVersionPath = QStringLiteral("/mobileapp/settings/version/get_latest_version");
    // Answers the client's version check with the given "data" (null: nothing announced).
    void announceLatestVersion(const nlohmann::ordered_json& data);

    // Sign-in for a test account: any 11-digit phone, with this code or this
    // password, signs in as `userId` with a fresh token; the device report is
    // accepted only with the session token of the last sign-in.
    void serveSignIn(const QString& code, const QString& password, qint64 userId);
    // The token handed out by the last sign-in (empty before one).
    QString issuedToken() const { return m_issuedToken; }
    // An account of its own beside the test account: this phone signs in with
    // this password (or the code) as `userId` and reads `profile` as its own.
    void addAccount(const QString& phone, const QString& password, qint64 userId, nlohmann::ordered_json profile);
    // The user a session token was issued to; 0 for none.
    qint64 userOf(const QString& token) const { return m_tokenUsers.value(token); }

    static inline const QString SignInCodePath = QStringLiteral("/mobileapp/user/pass/post_login_code");
    static inline const QString VerifyCodePath = QStringLiteral("/mobileapp/user/pass/post_verify_code");
    static inline const QString PasswordPath = QStringLiteral("/mobileapp/user/pass/post_login_password");
    static inline const QString DeviceInfoPath = QStringLiteral("/mobileapp/user/pass/post_login_device_info");

    // A plausible profile of a signed-in user, in the platform's form.
    static nlohmann::ordered_json sampleUserProfile();
    // Answers the profile fetch with this profile for every user but the
    // added accounts, and hands the caller's token back as the renewed one,
    // as the platform does.
    void serveUserProfile(const nlohmann::ordered_json& profile = sampleUserProfile());

    QList<RecordedRequest> accepted() const { return m_accepted; }
    QList<RecordedRequest> acceptedTo(const QString& path) const;
    QList<RecordedRequest> rejected() const { return m_rejected; }
    void clearRecords();

    static QByteArray signatureOf(const QString& salt, const QByteArray& timeText);
    // An envelope as the platform writes it.
    static nlohmann::ordered_json envelope(qint64 code, const nlohmann::ordered_json& data = nullptr,
                                           const QString& message = {}, const QString& token = {},
                                           const nlohmann::ordered_json& exdata = nullptr);
    static SandboxResponse json(const nlohmann::ordered_json& body, int status = 200);

Q_SIGNALS:
    void requestAccepted(const RecordedRequest& request);

private:
    SandboxResponse dispatch(const RecordedRequest& request);

    SandboxServer m_server;
    QString m_salt;
    QHash<QString, Handler> m_handlers;
    QList<RecordedRequest> m_accepted;
    QList<RecordedRequest> m_rejected;
    QString m_issuedToken;
    struct Account {
        QString password;
        qint64 userId = 0;
        nlohmann::ordered_json profile;
    };
    QHash<QString, Account> m_accounts; // by phone
    qint64 m_defaultUser = 0; // who signs in with any other phone
    QHash<QString, qint64> m_tokenUsers;
};
