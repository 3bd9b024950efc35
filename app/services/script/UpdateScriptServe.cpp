#include "services/script/UpdateScriptServe.h"

#include "models/common/ResponseEnvelope.h"
#include "platform/json/JsonText.h"
#include "services/core/HttpsClient.h"
#include "services/core/ServiceNotifier.h"
#include "services/order/OrderReplyToken.h"

using Json = nlohmann::ordered_json;

namespace {
using ScriptWriteOutcome = UpdateScriptServe::Outcome;

// Whether a reply says what became of the write: nothing when it does not
// (no reply, or no "code"); a refusal opens its alert over the window
// whatever page is open.
QCoro::Task<std::optional<ResponseEnvelope>> judgeScriptReply(
    std::optional<Json> reply, ScriptWriteOutcome& outcome, QString doneWhenRefusedWith)
{
    const std::optional<ResponseEnvelope> envelope = ResponseEnvelope::read(reply);
    if (!envelope || !envelope->hasCode) {
        outcome = ScriptWriteOutcome::Unanswered;
        co_return std::nullopt;
    }
    if (!envelope->ok()) {
        if (!doneWhenRefusedWith.isEmpty() && envelope->message == doneWhenRefusedWith) {
            outcome = ScriptWriteOutcome::Done;
            co_return std::nullopt;
        }
        outcome = ScriptWriteOutcome::Refused;
        const QString message = envelope->message.isEmpty() ? ResponseEnvelope::NoReplyMessage : envelope->message;
        ServiceNotifier::notify(nullptr, ServiceNotifier::Kind::Alert, message);
        co_return std::nullopt;
    }
    co_await OrderReplyToken::renew(*reply);
    outcome = ScriptWriteOutcome::Done;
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

QCoro::Task<UpdateScriptServe::Outcome> UpdateScriptServe::call(qint64 orderId, MovieScriptData& shot)
{
    Json body = Json::object();
    body["order_script_data"] = shot.toJson();
    body["order_id"] = orderId;
    HttpsClient client;
    const std::optional<Json> reply = co_await client.post(SavePath, std::move(body));
    ScriptWriteOutcome outcome = ScriptWriteOutcome::Unanswered;
    auto judging = judgeScriptReply(reply, outcome, QString());
    const std::optional<ResponseEnvelope> envelope = co_await judging;
    if (!envelope)
        co_return outcome;
    const std::optional<qint64> scriptId = integerIn(envelope->data, "script_id");
    const std::optional<qint64> relationId = integerIn(envelope->data, "relation_id");
    if (!scriptId || !relationId)
        co_return ScriptWriteOutcome::Unanswered;
    shot.scriptId = *scriptId;
    shot.relationId = *relationId;
    co_return ScriptWriteOutcome::Done;
}

QCoro::Task<UpdateScriptServe::Outcome> UpdateScriptServe::saveList(qint64 orderId, QList<MovieScriptData> shots)
{
    Json list = Json::array();
    for (const MovieScriptData& shot : shots)
        list.push_back(shot.toJson());
    Json body = Json::object();
    body["order_script_list"] = std::move(list);
    body["order_id"] = orderId;
    HttpsClient client;
    const std::optional<Json> reply = co_await client.post(SaveListPath, std::move(body));
    ScriptWriteOutcome outcome = ScriptWriteOutcome::Unanswered;
    auto judging = judgeScriptReply(reply, outcome, QString());
    co_await judging;
    co_return outcome;
}

QCoro::Task<UpdateScriptServe::Outcome> UpdateScriptServe::deleteScript(qint64 relationId, qint64 scriptId)
{
    Json query = Json::object();
    query["relation_id"] = relationId;
    query["script_id"] = scriptId;
    HttpsClient client;
    const std::optional<Json> reply = co_await client.getOnce(DeletePath, std::move(query));
    ScriptWriteOutcome outcome = ScriptWriteOutcome::Unanswered;
    auto judging = judgeScriptReply(reply, outcome, MissingShotMessage);
    co_await judging;
    co_return outcome;
}
