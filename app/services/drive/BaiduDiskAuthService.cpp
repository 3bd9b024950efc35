/*
 * Fetches the drive authorisation of the signed-in user, and on success updates the global copy
 * and then the stored one. The envelope is judged first, then the session, and only then is the
 * data parsed and kept. A failure on the way is turned into nullopt, so exceptions of type
 * std::exception do not reach the caller.
 */
#include "services/drive/BaiduDiskAuthService.h"

#include "models/baiduDisk/CheckBaiduDiskExpireStatusModel.h"
#include "models/common/ResponseEnvelope.h"
#include "services/core/GlobalData.h"
#include "services/core/LogRedactor.h"
#include "services/core/LoggerManager.h"
#include "services/core/TokenService.h"
#include "services/drive/ConstantBaiduDiskAuth.h"

using Json = nlohmann::ordered_json;

QCoro::Task<std::optional<CheckBaiduDiskExpireStatus>> BaiduDiskAuthService::checkExpireStatus()
{
    try {
        // Taken before the request, so that a sign-out during the wait shows as a changed value.
        const quint64 session = TokenService::sessionEnds();
        Json query = Json::object();
        query["user_id"] = GlobalData::userId;
        const std::optional<Json> reply = co_await client.get(Path, query);
        const std::optional<ResponseEnvelope> envelope = ResponseEnvelope::read(reply);
        // An unreadable envelope or a refusal ends here, before the token or the authorisation is
        // touched.
        if (!envelope || !envelope->ok())
            co_return std::nullopt;
        // Signed out while waiting: the authorisation belongs to a session that is over.
        if (TokenService::sessionEnds() != session)
            co_return std::nullopt;
        // The refreshed session token is kept even when the data does not read.
        co_await TokenService::renewData(envelope->token);

        CheckBaiduDiskExpireStatusModel model;
        try {
            model = CheckBaiduDiskExpireStatusModel::fromJson(*reply);
        } catch (const std::exception& e) {
            LoggerManager::error(QStringLiteral("BaiduDiskAuthService checkExpireStatus error: ")
                + LogRedactor::scrub(QString::fromUtf8(e.what())));
            co_return std::nullopt;
        }
        const CheckBaiduDiskExpireStatus& data = model.data;
        // Both tokens are registered with the redactor before they are stored, so later scrubbed
        // log text can hide them.
        LogRedactor::addSecret(data.accessToken);
        LogRedactor::addSecret(data.refreshToken);
        // A reference to the live global: its readers see the new values before setData has
        // finished. Only the five fields below are replaced.
        BaiduDiskAuthData& auth = GlobalData::baiduDiskAuthData;
        auth.expireStatus = data.expireStatus;
        auth.expireMsg = data.expireMsg;
        auth.expireTime = data.expireTime;
        auth.accessToken = data.accessToken;
        auth.refreshToken = data.refreshToken;
        co_await ConstantBaiduDiskAuth::setData(auth);
        LoggerManager::info(QStringLiteral("BaiduDiskAuthService checkExpireStatus success: %1")
                                .arg(data.expireStatus ? QStringLiteral("true") : QStringLiteral("false")));
        co_return data;
    } catch (const std::exception& e) {
        LoggerManager::error(QStringLiteral("BaiduDiskAuthService checkExpireStatus error: ")
            + LogRedactor::scrub(QString::fromUtf8(e.what())));
        co_return std::nullopt;
    }
}
