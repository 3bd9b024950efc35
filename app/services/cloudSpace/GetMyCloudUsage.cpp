/*
 * Asks the platform for the storage usage of the user held in GlobalData and turns the reply into
 * data. The reply passes the envelope check and the session check before its token is stored and
 * its body read; failing either check gives an empty result.
 */
#include "services/cloudSpace/GetMyCloudUsage.h"

#include "models/cloudSpace/CloudSpaceInfoModel.h"
#include "models/common/ResponseEnvelope.h"
#include "services/core/GlobalData.h"
#include "services/core/HttpsClient.h"
#include "services/core/LoggerManager.h"
#include "services/core/TokenService.h"

using Json = nlohmann::ordered_json;

QCoro::Task<std::optional<CloudSpaceInfoData>> GetMyCloudUsage::call()
{
    try {
        // Taken before the request is sent, so that a sign-out during the wait shows as a changed
        // number and the late reply's token is not stored.
        const quint64 session = TokenService::sessionEnds();
        HttpsClient client;
        Json query = Json::object();
        query["user_id"] = GlobalData::userId;
        const std::optional<Json> reply = co_await client.get(Path, query);
        const std::optional<ResponseEnvelope> envelope = ResponseEnvelope::read(reply);
        if (!envelope || !envelope->ok() || TokenService::sessionEnds() != session)
            co_return std::nullopt;
        // Stored before the data is read, also when it then does not read.
        co_await TokenService::renewData(envelope->token);
        co_return CloudSpaceInfoModel::fromJson(*reply).data;
    } catch (const std::exception& e) {
        // A body that throws while being read ends as the same empty result as a refusal, with
        // only the log telling them apart.
        LoggerManager::error(
            QStringLiteral("the cloud-space reply does not read: %1").arg(QString::fromUtf8(e.what())));
        co_return std::nullopt;
    }
}
