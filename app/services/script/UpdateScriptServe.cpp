#include "services/script/UpdateScriptServe.h"

#include "models/common/ResponseEnvelope.h"
#include "platform/json/JsonText.h"
#include "services/core/HttpsClient.h"
#include "services/core/ServiceNotifier.h"
#include "services/order/OrderReplyToken.h"

using Json = nlohmann::ordered_json;

namespace {
// The alert goes over the window whatever page is open.
void alertFailure(const std::optional<ResponseEnvelope>& envelope)
{
    QString message = envelope ? envelope->message : QString();
    if (message.isEmpty())
        message = ResponseEnvelope::NoReplyMessage;
    ServiceNotifier::notify(nullptr, ServiceNotifier::Kind::Alert, message);
}

// The envelope of a successful reply; nothing (after the alert) otherwise.
QCoro::Task<std::optional<ResponseEnvelope>> judgeScriptReply(std::optional<Json> reply)
{
    const std::optional<ResponseEnvelope> envelope = ResponseEnvelope::read(reply);
    if (!envelope || !envelope->ok()) {
        alertFailure(envelope);
        co_return std::nullopt;
    }
    co_await OrderReplyToken::renew(*reply);
    co_return envelope;
}

std::optional<qint64> integerIn(const Json& object, const char* key)
{
    if (!object.is_object())
        return std::nullopt;
    const auto it = object.find(key);
    if (it == object.end())
        return std::nullopt;
    return JsonText::integer<qint64>(*it);
}
} // namespace

QCoro::Task<std::optional<MovieScriptData>> UpdateScriptServe::call(qint64 orderId, MovieScriptData& shot)
{
    Json body = Json::object();
    body["order_script_data"] = shot.toJson();
    body["order_id"] = orderId;
    HttpsClient client;
    const std::optional<Json> reply = co_await client.post(SavePath, std::move(body));
    const std::optional<ResponseEnvelope> envelope = co_await judgeScriptReply(reply);
    if (!envelope)
        co_return std::nullopt;
    // A success without both ids would leave the shot unknown to the page,
    // and a later save would store it a second time.
    const std::optional<qint64> scriptId = integerIn(envelope->data, "script_id");
    const std::optional<qint64> relationId = integerIn(envelope->data, "relation_id");
    if (!scriptId || !relationId) {
        alertFailure(std::nullopt);
        co_return std::nullopt;
    }
    shot.scriptId = *scriptId;
    shot.relationId = *relationId;
    co_return shot;
}

QCoro::Task<bool> UpdateScriptServe::saveList(qint64 orderId, QList<MovieScriptData> shots)
{
    Json list = Json::array();
    for (const MovieScriptData& shot : shots)
        list.push_back(shot.toJson());
    Json body = Json::object();
    body["order_script_list"] = std::move(list);
    body["order_id"] = orderId;
    HttpsClient client;
    const std::optional<Json> reply = co_await client.post(SaveListPath, std::move(body));
    const std::optional<ResponseEnvelope> envelope = co_await judgeScriptReply(reply);
    co_return envelope.has_value();
}

QCoro::Task<bool> UpdateScriptServe::deleteScript(qint64 relationId, qint64 scriptId)
{
    Json query = Json::object();
    query["relation_id"] = relationId;
    query["script_id"] = scriptId;
    HttpsClient client;
    const std::optional<Json> reply = co_await client.get(DeletePath, std::move(query));
    const std::optional<ResponseEnvelope> envelope = co_await judgeScriptReply(reply);
    co_return envelope.has_value();
}
