/*
 * Checks a request's signature, records the request and passes it to the handler registered for
 * its method and path. The server hands requests to dispatch() as its fallback, and the serve and
 * reply methods all register through on(). Sign-in fills the map from token to user that the
 * profile call reads, and both consult the added accounts. They look these up at request time, so
 * accounts may be added after the serve calls.
 */
#include "PlatformDouble.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {
nlohmann::ordered_json requestBodyOf(const RecordedRequest& request)
{
    return nlohmann::ordered_json::parse(request.body.toStdString(), nullptr, false);
}

// A body that is no object, a missing key and a value that is no string all read as empty, so
// handlers can pass any body. A phone sent as a JSON number therefore fails isPhone().
QString textField(const nlohmann::ordered_json& body, const char* key)
{
    if (!body.is_object() || !body.contains(key) || !body[key].is_string())
        return {};
    return QString::fromStdString(body[key].get<std::string>());
}

bool isPhone(const QString& text)
{
    static const QRegularExpression elevenDigits(QStringLiteral("^[0-9]{11}$"));
    return elevenDigits.match(text).hasMatch();
}
} // namespace

PlatformDouble::PlatformDouble(QString salt, QObject* parent) : QObject(parent), m_salt(std::move(salt))
{
    m_server.setFallback([this](const RecordedRequest& request) { return dispatch(request); });
}

bool PlatformDouble::start(quint16 port, QString* error) { return m_server.start(port, error); }

// The time goes in byte for byte as the header had it: salt "s" and time "100" hash as "s100". The
// result is lower-case hex, and dispatch() compares it exactly.
QByteArray PlatformDouble::signatureOf(const QString& salt, const QByteArray& timeText)
{
    return QCryptographicHash::hash(salt.toUtf8() + timeText, QCryptographicHash::Md5).toHex();
}

// The code is the platform's own and separate from the HTTP status, which json() sets. The time is
// taken when the envelope is built, not when it is sent.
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
    // The key has the form "GET /path" and must match the one dispatch() builds. Registering the
    // same method and path again replaces the earlier handler.
    m_handlers.insert(QString::fromLatin1(method.toUpper()) + QLatin1Char(' ') + SandboxServer::normalisePath(path),
                      std::move(handler));
}

void PlatformDouble::reply(const QByteArray& method, const QString& path, const nlohmann::ordered_json& envelope)
{
    // The envelope is copied into the handler, so its time and token stay as they were when it was
    // built.
    on(method, path, [envelope](const RecordedRequest&) { return json(envelope); });
}

void PlatformDouble::announceLatestVersion(const nlohmann::ordered_json& data)
{
    reply("GET", LatestVersionPath, envelope(0, data));
}

// Includes requests that were answered 404 for want of a handler, since they are recorded before
// the lookup.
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

// Handlers, accounts and issued tokens stay in place, so a session survives the clearing.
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
    // An empty time is refused by itself, as it would otherwise pass with a signature of the salt
    // alone.
    if (time.isEmpty() || signature != signatureOf(m_salt, time)) {
        m_rejected.append(request);
        return json(envelope(401, nullptr, QStringLiteral("签名错误")), 401);
    }
    m_accepted.append(request);
    // Sent before the handler is looked up, so a directly connected slot can still install or
    // replace the one that answers.
    Q_EMIT requestAccepted(request);
    // Taken as a copy, so a handler may replace its own entry through on() while it runs.
    const Handler handler = m_handlers.value(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path);
    if (!handler)
        return json(envelope(404, nullptr, QStringLiteral("sandbox: no handler for ") + request.path), 404);
    return handler(request);
}

// A second call replaces the code, password and default user, but tokens issued earlier keep their
// users.
void PlatformDouble::serveSignIn(const QString& code, const QString& password, qint64 userId)
{
    m_defaultUser = userId;
    on("POST", SignInCodePath, [](const RecordedRequest& request) {
        // A bad number is reported as data 1 under code 0, unlike the sign-in calls, which refuse
        // with code 1.
        if (!isPhone(textField(requestBodyOf(request), "phone")))
            return json(envelope(0, 1, QStringLiteral("手机号不正确")));
        return json(envelope(0, 0, QStringLiteral("验证码已发送")));
    });
    // The common end of both sign-in ways: the caller decides whether the secret matches and which
    // user it stands for. A refusal returns before a token is made, so the last session stays as
    // it was.
    const auto signIn = [this](const QString& phone, bool secretMatches, qint64 as, const QString& refusal) {
        if (!isPhone(phone) || !secretMatches)
            return json(envelope(1, nullptr, refusal));
        m_issuedToken = QStringLiteral("sandbox-") + QString::number(QRandomGenerator::global()->generate64(), 16);
        // Earlier tokens stay in the map, so the profile call still knows them, while the device
        // report accepts only the newest. The token goes out both as the envelope's token and as
        // its exdata.
        m_tokenUsers.insert(m_issuedToken, as);
        return json(envelope(0, as, QStringLiteral("登录成功"), m_issuedToken, m_issuedToken.toStdString()));
    };
    on("POST", VerifyCodePath, [this, signIn, code, userId](const RecordedRequest& request) {
        const nlohmann::ordered_json body = requestBodyOf(request);
        const QString phone = textField(body, "phone");
        // The code is the same for every phone; only the user differs. An added account's phone
        // signs in as that account, any other as the default user.
        const qint64 as = m_accounts.contains(phone) ? m_accounts.value(phone).userId : userId;
        return signIn(phone, textField(body, "code") == code, as, QStringLiteral("验证码错误"));
    });
    on("POST", PasswordPath, [this, signIn, password, userId](const RecordedRequest& request) {
        const nlohmann::ordered_json body = requestBodyOf(request);
        const QString phone = textField(body, "phone");
        const auto account = m_accounts.constFind(phone);
        const bool named = account != m_accounts.constEnd();
        // An added account's phone needs its own password; the common one is refused for it.
        return signIn(phone, textField(body, "password") == (named ? account->password : password),
            named ? account->userId : userId, QStringLiteral("手机号或密码错误"));
    });
    on("POST", DeviceInfoPath, [this](const RecordedRequest& request) {
        // The empty check matters before the first sign-in, when a request without the header
        // would equal the empty token.
        if (m_issuedToken.isEmpty() || request.header("Authorization") != m_issuedToken.toUtf8())
            return json(envelope(401, nullptr, QStringLiteral("请先登录")));
        return json(envelope(0, nullptr, {}, m_issuedToken));
    });
}

// Readers of this profile must cope with mixed forms: the three recent judge fields are text, a
// number and null. The space quota is 10 × 1024³, which does not fit in 32 bits.
nlohmann::ordered_json PlatformDouble::sampleUserProfile()
{
    using Json = nlohmann::ordered_json;
    Json settings{{"chat_notification", true},     {"comment_notification", true},
                  {"fans_notification", true},     {"favorites_notification", false},
                  {"likes_notification", true},    {"notification_settings_id", 7001}};
    Json chapters = Json::array();
    chapters.push_back(Json{{"id", 1}, {"title", "人像"}});
    chapters.push_back(Json{{"id", 2}, {"title", "街拍"}});
    return Json{{"accum_buy", 3},
                {"accum_sell", 12},
                {"avatar_url", ""},
                {"watermark_url", ""},
                {"birthday", 631152000},
                {"chapters", chapters},
                {"createtime", 1672531200},
                {"education", "本科"},
                {"email", "sandbox@kolvane.invalid"},
                {"gender", 1},
                {"intro", "沙盒里的摄影师"},
                {"location", "杭州"},
                {"name", "沙盒摄影师"},
                {"num_contents", 8},
                {"num_fans", 120},
                {"num_follows", 35},
                {"num_received_comments", 40},
                {"num_received_favorites", 66},
                {"num_received_forwards", 5},
                {"num_received_likes", 310},
                {"num_unread_comments", 0},
                {"num_unread_favorites", 0},
                {"num_unread_fans", 2},
                {"num_unread_likes", 1},
                {"phone", "13800000000"},
                {"status", 0},
                {"work", "自由摄影师"},
                {"allow_recommend", true},
                {"identity_verification", false},
                {"notification_settings", settings},
                {"style", "日系"},
                {"equipment_info", "无反相机"},
                {"equipment_value", "20000"},
                {"mbti", "INFP"},
                {"is_jury", false},
                {"jury_type", 0},
                {"accum_qez_buy", 0},
                {"accum_model_buy", 1},
                {"accum_activity_buy", 0},
                {"recent_qez_judge", "4.8"},
                {"recent_model_judge", 4.5},
                {"recent_activity_judge", nullptr},
                {"is_overdue", false},
                {"last_overdue_time", 0},
                {"cloud_space_quota", 10737418240LL},
                {"allow_model_archive", true},
                {"is_realname_verified", true},
                {"background_img_url", ""},
                {"true_birthday", 631152000}};
}

void PlatformDouble::addAccount(
    const QString& phone, const QString& password, qint64 userId, nlohmann::ordered_json profile)
{
    // Accounts are keyed by phone, so adding a phone again replaces its account. The user id
    // should not be 0, which the profile lookup takes as no user.
    m_accounts.insert(phone, Account { password, userId, std::move(profile) });
}

void PlatformDouble::serveUserProfile(const nlohmann::ordered_json& profile)
{
    on("GET", QStringLiteral("/mobileapp/user/user_info/get_my_user_info"), [this, profile](const RecordedRequest& r) {
        const QString token = QString::fromUtf8(r.header("Authorization"));
        // The profile asked for when it is an account's (a seller's watermark is
        // read this way), else the signed-in user's own.
        const QStringList asked = r.queryValues(QStringLiteral("user_id"));
        // Text that is no number gives 0 and counts as not asked.
        const qint64 askedUser = asked.isEmpty() ? 0 : asked.constFirst().toLongLong();
        const qint64 signedIn = userOf(token);
        // The user asked for comes first, the signed-in one second. An unknown id therefore falls
        // through to the caller's own account.
        for (const qint64 user : { askedUser, signedIn }) {
            for (const Account& account : std::as_const(m_accounts)) {
                if (user != 0 && account.userId == user)
                    return json(envelope(0, account.profile, {}, token));
            }
            // The default user has no account entry to find, so the search stops here and the
            // common profile answers. Say the default user is 1 and account 7 is signed in: asking
            // for 1 would otherwise go on to 7 and return that account's profile.
            if (user != 0 && user == m_defaultUser)
                break;
        }
        // A token that was never issued also ends here when no added account is asked for, as its
        // user is 0.
        return json(envelope(0, profile, {}, token));
    });
}
