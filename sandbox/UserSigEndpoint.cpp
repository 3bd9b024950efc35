/*
 * Registers one GET handler that turns a user id into a signature with a limited lifetime. The
 * checks run in order, first the session header and then the id's form, and each refusal returns
 * before the key is used.
 */
#include "UserSigEndpoint.h"

#include "PlatformDouble.h"
#include "platform/chat/ChatSignature.h"

#include <QDateTime>

using Json = nlohmann::ordered_json;

void UserSigEndpoint::install(PlatformDouble& platform, const QByteArray& chatKey, qint64 chatAppId,
                              const QString& refreshedToken, qint64 lifetimeSeconds)
{
    platform.on("GET", Path, [chatKey, chatAppId, refreshedToken, lifetimeSeconds](const RecordedRequest& request) {
        // A user's chat signature is handed out only inside a session.
        if (request.header("Authorization").isEmpty())
            return PlatformDouble::json(PlatformDouble::envelope(401, nullptr, QStringLiteral("请先登录")));
        // A missing parameter gives an empty string here, which the prefix check below then
        // refuses. The bare prefix of four characters is refused too, while "txim1" passes.
        const QString userId = request.queryValues(QStringLiteral("user_id")).value(0);
        if (!userId.startsWith(QStringLiteral("txim")) || userId.size() <= 4)
            return PlatformDouble::json(PlatformDouble::envelope(1, nullptr, QStringLiteral("用户不存在")));
        // The expiry is an absolute time in seconds, counted anew for each request.
        const qint64 expires = QDateTime::currentSecsSinceEpoch() + lifetimeSeconds;
        Json data = Json::object();
        data["sig"] = kolvane::chat::ChatSignature::make(chatKey, userId, expires).toStdString();
        data["appid"] = chatAppId;
        // Without a token of its own to hand out, the session's token comes back.
        const QString token
            = refreshedToken.isEmpty() ? QString::fromUtf8(request.header("Authorization")) : refreshedToken;
        return PlatformDouble::json(PlatformDouble::envelope(0, data, QStringLiteral("success"), token));
    });
}
