#pragma once

#include "SandboxServer.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// The cloud drive's loopback double: real HTTPS on 127.0.0.1 with the drive's
// REST paths. It keeps one folder tree per account in memory, each account
// reached by its access token; every request must carry a known
// "access_token", as the real drive checks, else it is refused (errno -6) and
// kept apart. Form bodies are read as standard form encoding ("+" is a space),
// so a client that forgets to encode a value is caught.
class DriveDouble : public QObject {
    Q_OBJECT
public:
    struct Node {
        qint64 fsId = 0;
        QString path;
        bool isdir = false;
        QByteArray content;
        qint64 ctime = 0;
        qint64 mtime = 0;
    };

    // How the download address answers (for tests of failing downloads).
    enum class DownloadMode { Normal, WithoutLength, NotFound, CutShort };

    explicit DriveDouble(QObject* parent = nullptr);

    bool start(quint16 port = 0, QString* error = nullptr);
    SandboxServer& server() { return m_server; }
    QUrl baseUrl() const { return m_server.baseUrl(); }
    QString caFile() const { return m_server.caFile(); }

    // An account with an empty drive holding only "/apps"; `vipType` is its
    // membership level (0 ordinary, 1 member, 2 super member).
    void addAccount(const QString& accessToken, int vipType = 0);
    bool hasAccount(const QString& accessToken) const { return m_accounts.contains(accessToken); }
    // Drops an account and everything on it (tests start afresh).
    void removeAccount(const QString& accessToken) { m_accounts.remove(accessToken); }
    void setVipType(const QString& accessToken, int vipType);

    // Direct changes for tests and the demo world; parents are made as needed.
    bool makeFolder(const QString& accessToken, const QString& path);
    bool putFile(const QString& accessToken, const QString& path, const QByteArray& content, qint64 ctime = 0);
    std::optional<Node> node(const QString& accessToken, const QString& path) const;
    // Names directly inside a folder, sorted.
    QStringList children(const QString& accessToken, const QString& path) const;
    // Every path of the account, sorted.
    QStringList paths(const QString& accessToken) const;

    void setDownloadMode(DownloadMode mode) { m_downloadMode = mode; }
    // Requests to `path` are answered with `status` (301, 302, 307 …) and a
    // Location of the same request under MovedPrefix, which is served as the
    // original path is: the real drive's download links lead to a content
    // server this way. An empty path: none.
    void redirect(const QString& path, int status = 302)
    {
        m_redirectPath = path;
        m_redirectStatus = status;
    }
    static inline const QString MovedPrefix = QStringLiteral("/moved");

    // Uploads: each part is answered this much later (so that parts overlap);
    // more than `MaxPartsInFlight` parts of one upload at once are refused.
    static constexpr int MaxPartsInFlight = 5;
    // The most entries one picture-list request gives.
    static constexpr int ImageListPageMax = 1000;
    void setPartDelay(int ms) { m_partDelayMs = ms; }
    // The part with this index of an upload whose path holds `pathPart` is
    // refused (-1: none).
    void failPart(int partseq, const QString& pathPart = {})
    {
        m_failPart = partseq;
        m_failPartPath = pathPart;
    }
    // Requests naming this method ("create", "filemetas" …) are answered
    // with an error, after they were recorded; empty: none.
    void refuseMethod(const QString& method) { m_refusedMethod = method; }
    // Requests naming this method are handled as usual, so whatever they
    // change is changed, and then the connection closes without an answer,
    // as when the reply is lost on its way back; empty: none.
    void loseRepliesOf(const QString& method) { m_lostMethod = method; }
    QString lostMethod() const { return m_lostMethod; }
    // Requests naming this method are handled at once and answered `ms`
    // later, as a slow drive answers; empty: none.
    void delayRepliesOf(const QString& method, int ms)
    {
        m_delayedMethod = method;
        m_methodDelayMs = ms;
    }
    // Each part as it arrived: its index and how many parts of its upload had
    // been answered by then.
    struct PartArrival {
        int partseq = 0;
        int answeredBefore = 0;
    };
    QList<PartArrival> partArrivals() const { return m_arrivals; }
    int maxPartsInFlight() const { return m_maxInFlight; }
    static inline const QString UploadPath = QStringLiteral("/rest/2.0/pcs/superfile2");

    QList<RecordedRequest> accepted() const { return m_accepted; }
    QList<RecordedRequest> acceptedWith(const QString& method) const;
    QList<RecordedRequest> rejected() const { return m_rejected; }
    void clearRecords();

    // Form fields as a form-encoded body carries them, in order.
    static QList<QPair<QString, QString>> decodeForm(const QByteArray& body);
    static QString formValue(const QByteArray& body, const QString& name);

    static inline const QString DownloadPath = QStringLiteral("/file/download");

private:
    struct Account {
        int vipType = 0;
        QMap<QString, Node> nodes; // by path; "/" is the root
    };

    SandboxResponse dispatch(const RecordedRequest& request);
    SandboxResponse imageList(Account& account, const RecordedRequest& request);
    SandboxResponse list(Account& account, const RecordedRequest& request);
    SandboxResponse create(Account& account, const RecordedRequest& request);
    SandboxResponse fileManager(Account& account, const RecordedRequest& request);
    SandboxResponse fileMetas(Account& account, const RecordedRequest& request);
    SandboxResponse download(Account& account, const RecordedRequest& request);
    SandboxResponse precreate(Account& account, const RecordedRequest& request);
    SandboxResponse uploadPart(Account& account, const RecordedRequest& request);
    SandboxResponse createFile(Account& account, const RecordedRequest& request);

    struct Upload {
        QString path;
        qint64 size = 0;
        QStringList blockList;
        QMap<int, QByteArray> parts;
        // Each part's digest, made once as the part arrives.
        QMap<int, QString> partMd5s;
        int inFlight = 0;
        int answered = 0;
    };
    QHash<QString, Upload> m_uploads;
    int m_partDelayMs = 0;
    int m_failPart = -1;
    QString m_failPartPath;
    QString m_refusedMethod;
    QString m_lostMethod;
    QString m_delayedMethod;
    int m_methodDelayMs = 0;
    QString m_redirectPath;
    int m_redirectStatus = 302;
    int m_maxInFlight = 0;
    QList<PartArrival> m_arrivals;

    bool makeFolderIn(Account& account, const QString& path);
    const Node* byId(const Account& account, qint64 fsId) const;
    nlohmann::ordered_json entryOf(const Node& node, bool withThumbs) const;
    static QString parentOf(const QString& path);
    static QString nameOf(const QString& path);
    static QString normalise(const QString& path);

    static SandboxResponse failure(qint64 number, const QString& message);
    static SandboxResponse ok(nlohmann::ordered_json body);

    SandboxServer m_server;
    QHash<QString, Account> m_accounts;
    qint64 m_nextId = 100000;
    DownloadMode m_downloadMode = DownloadMode::Normal;
    QList<RecordedRequest> m_accepted;
    QList<RecordedRequest> m_rejected;
};
