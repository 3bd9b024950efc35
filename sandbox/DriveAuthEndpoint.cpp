/*
 * Answers two GET routes on the platform double from the state of the drive double. A user id
 * becomes a token by hashing it with a random secret made once per process, so no token table is
 * kept and both routes arrive at the same account. Each route calls ensureAccount before it uses
 * the drive, because the drive's lookups come back empty for a token it does not know. The
 * handlers hold a raw pointer to the drive, which must outlive the platform double's use of them.
 */
#include "DriveAuthEndpoint.h"

#include "DriveDouble.h"
#include "PlatformDouble.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>

using Json = nlohmann::ordered_json;

namespace {
const QByteArray& runSecret()
{
    // Filled on first use and unchanged until the process ends, so tokens differ from run to run.
    // The 16 bytes are written as four 32-bit words; the two numbers must change together.
    static const QByteArray secret = [] {
        QByteArray bytes(16, Qt::Uninitialized);
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(bytes.data()), 4);
        return bytes;
    }();
    return secret;
}

QString derived(const char* kind, qint64 userId)
{
    // The kind goes into the hash so that one user's access and refresh tokens differ. Of the 64
    // hex digits of the digest the first 40 are kept.
    return QString::fromLatin1(
        QCryptographicHash::hash(runSecret() + kind + QByteArray::number(userId), QCryptographicHash::Sha256)
            .toHex()
            .left(40));
}

qint64 userIdOf(const RecordedRequest& request)
{
    const QStringList values = request.queryValues(QStringLiteral("user_id"));
    // A missing or non-numeric id becomes 0, which the status route answers as an unknown user.
    return values.isEmpty() ? 0 : values.first().toLongLong();
}
} // namespace

QString DriveAuthEndpoint::accessTokenOf(qint64 userId) { return QStringLiteral("121.") + derived("access", userId); }

QString DriveAuthEndpoint::refreshTokenOf(qint64 userId) { return QStringLiteral("122.") + derived("refresh", userId); }

QString DriveAuthEndpoint::ensureAccount(DriveDouble& drive, qint64 userId, int vipType)
{
    const QString token = accessTokenOf(userId);
    // addAccount replaces the account under an existing token, so without this check every request
    // would empty the user's drive. An existing account keeps its VIP type, whatever is passed
    // here.
    if (!drive.hasAccount(token))
        drive.addAccount(token, vipType);
    return token;
}

void DriveAuthEndpoint::install(PlatformDouble& platform, DriveDouble& drive)
{
    DriveDouble* driveDouble = &drive;
    platform.on("GET", StatusPath, [driveDouble](const RecordedRequest& r) {
        const qint64 userId = userIdOf(r);
        // Refused before ensureAccount, so a bad id leaves no account behind on the drive.
        if (userId <= 0)
            return PlatformDouble::json(PlatformDouble::envelope(1, nullptr, QStringLiteral("用户不存在")));
        ensureAccount(*driveDouble, userId);
        Json data = Json::object();
        data["expire_status"] = false;
        data["expire_time"] = QDateTime::currentSecsSinceEpoch() + 30 * 24 * 3600;
        data["expire_msg"] = "授权有效";
        data["access_token"] = accessTokenOf(userId).toStdString();
        data["refresh_token"] = refreshTokenOf(userId).toStdString();
        return PlatformDouble::json(
            PlatformDouble::envelope(0, data, {}, QString::fromUtf8(r.header("Authorization"))));
    });
    platform.on("GET", SpacePath, [driveDouble](const RecordedRequest& r) {
        const qint64 userId = userIdOf(r);
        const QString token = ensureAccount(*driveDouble, userId);
        qint64 orderBytes = 0;
        Json rows = Json::array();
        for (const QString& name : driveDouble->children(token, QStringLiteral("/apps/Ostrela"))) {
            const QString folder = QStringLiteral("/apps/Ostrela/") + name;
            qint64 bytes = 0;
            for (const QString& path : driveDouble->paths(token)) {
                // The slash keeps the files of "12_ab" out of the sum for "12_a". The node is
                // dereferenced unchecked because the path has just come from paths() for the same
                // token.
                if (path.startsWith(folder + QLatin1Char('/')))
                    bytes += driveDouble->node(token, path)->content.size();
            }
            orderBytes += bytes;
            Json row = Json::object();
            row["total_size"] = bytes;
            row["target_type"] = 1;
            // The id is the part before the first underscore: "123_song" gives 123, and a name
            // without a leading number gives 0.
            row["target_id"] = name.section(QLatin1Char('_'), 0, 0).toLongLong();
            row["title"] = name.toStdString();
            row["updatetime"] = QDateTime::currentSecsSinceEpoch();
            rows.push_back(row);
        }
        Json data = Json::object();
        data["contentFileSize"] = 0;
        data["orderFileSize"] = orderBytes;
        data["spaceDetail"] = rows;
        data["totalSpaceSize"] = orderBytes;
        data["monthCloudExpense"] = 0.0;
        return PlatformDouble::json(
            PlatformDouble::envelope(0, data, {}, QString::fromUtf8(r.header("Authorization"))));
    });
}
