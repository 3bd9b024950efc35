#include "services/core/GetUserInfoServe.h"

#include "models/common/ResponseEnvelope.h"
#include "models/user/MyUserInfoModel.h"
#include "services/core/GlobalData.h"
#include "services/core/HttpsClient.h"
#include "services/core/LoggerManager.h"
#include "services/core/TokenService.h"

using Json = nlohmann::ordered_json;

QCoro::Task<std::optional<MyUserInfoData>> GetUserInfoServe::call(qint64 userId)
{
    const quint64 session = TokenService::sessionEnds();
    HttpsClient client;
    Json query = Json::object();
    query["user_id"] = userId;
    const std::optional<Json> reply = co_await client.get(Path, query);
    const std::optional<ResponseEnvelope> envelope = ResponseEnvelope::read(reply);
    if (!envelope || !envelope->ok())
        co_return std::nullopt;
    // Signed out while waiting: the reply belongs to a session that is over.
    if (TokenService::sessionEnds() != session)
        co_return std::nullopt;

    // The refreshed token is kept even when the profile itself does not read.
    TokenService::renewData(envelope->token);

    MyUserInfoModel model;
    try {
        model = MyUserInfoModel::fromJson(*reply);
    } catch (const std::exception& e) {
        LoggerManager::error(
            QStringLiteral("the profile reply does not read: %1").arg(QString::fromStdString(e.what())));
        co_return std::nullopt;
    }
    GlobalData::myUserInfo = model.data;
    GlobalData::isOverdue = model.data.isOverdue;
    setMyWatermark();
    co_return model.data;
}

QCoro::Task<> GetUserInfoServe::setMyWatermark() { co_return; }
