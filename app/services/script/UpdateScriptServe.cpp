/*
 * Sends script writes to the platform and sorts each reply into done, refused or unanswered. The
 * three public methods build their own request, then share judgeScriptReply, which also shows the
 * alert and renews the session. Only the single-shot save looks further into the reply, for the
 * ids the server gave.
 */
#include "services/script/UpdateScriptServe.h"

#include "models/common/ResponseEnvelope.h"
#include "platform/json/JsonText.h"
#include "services/core/HttpsClient.h"
#include "services/core/ServiceNotifier.h"
#include "services/order/OrderReplyToken.h"

using Json = nlohmann::ordered_json;

namespace {
using ScriptWriteOutcome = UpdateScriptServe::Outcome;

// The envelope is set only for a reply with code 0. A refusal taken as done has none, so the
// outcome has to be read from its own field.
struct JudgedReply {
    ScriptWriteOutcome outcome = ScriptWriteOutcome::Unanswered;
    std::optional<ResponseEnvelope> envelope;
};

// Whether a reply says what became of the write: no envelope when it does
// not (no reply, or no "code"); a refusal opens its alert over the window
// whatever page is open.
QCoro::Task<JudgedReply> judgeScriptReply(std::optional<Json> reply, QString doneWhenRefusedWith)
{
    const std::optional<ResponseEnvelope> envelope = ResponseEnvelope::read(reply);
    // Without a code the write may or may not have happened, so no alert is shown.
    if (!envelope || !envelope->hasCode)
        co_return JudgedReply { ScriptWriteOutcome::Unanswered, std::nullopt };
    if (!envelope->ok()) {
        // An empty text switches this off; without that check, a refusal with an empty message
        // would match it and pass as done.
        if (!doneWhenRefusedWith.isEmpty() && envelope->message == doneWhenRefusedWith)
            co_return JudgedReply { ScriptWriteOutcome::Done, std::nullopt };
        const QString message = envelope->message.isEmpty() ? ResponseEnvelope::NoReplyMessage : envelope->message;
        ServiceNotifier::notify(nullptr, ServiceNotifier::Kind::Alert, message);
        co_return JudgedReply { ScriptWriteOutcome::Refused, std::nullopt };
    }
    co_await OrderReplyToken::renew(*reply);
    co_return JudgedReply { ScriptWriteOutcome::Done, envelope };
}

// Gives nothing for a value that is no object, a missing key or a value that does not read as an
// integer, so the caller needs one check for all of these.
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

QCoro::Task<UpdateScriptServe::Saved> UpdateScriptServe::call(qint64 orderId, MovieScriptData shot)
{
    Json body = Json::object();
    body["order_script_data"] = shot.toJson();
    body["order_id"] = orderId;
    HttpsClient client;
    const std::optional<Json> reply = co_await client.post(SavePath, std::move(body));
    auto judging = judgeScriptReply(reply, QString());
    const JudgedReply judged = co_await judging;
    // Covers both a refusal and a lost answer: the outcome is passed on and the shot keeps its
    // ids.
    if (!judged.envelope)
        co_return Saved { judged.outcome, std::move(shot) };
    const std::optional<qint64> scriptId = integerIn(judged.envelope->data, "script_id");
    const std::optional<qint64> relationId = integerIn(judged.envelope->data, "relation_id");
    // Both ids are checked before either is assigned, so a shot never comes back with one new id
    // and one old.
    if (!scriptId || !relationId)
        co_return Saved { ScriptWriteOutcome::Unanswered, std::move(shot) };
    shot.scriptId = *scriptId;
    shot.relationId = *relationId;
    co_return Saved { ScriptWriteOutcome::Done, std::move(shot) };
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
    auto judging = judgeScriptReply(reply, QString());
    const JudgedReply judged = co_await judging;
    // The reply's data is dropped here: ids given to new shots do not reach the caller.
    co_return judged.outcome;
}

QCoro::Task<UpdateScriptServe::Outcome> UpdateScriptServe::deleteScript(qint64 relationId, qint64 scriptId)
{
    Json query = Json::object();
    query["relation_id"] = relationId;
    query["script_id"] = scriptId;
    HttpsClient client;
    const std::optional<Json> reply = co_await client.getOnce(DeletePath, std::move(query));
    // Deleting the same shot twice therefore ends as done both times, when the second refusal
    // carries exactly this message.
    auto judging = judgeScriptReply(reply, MissingShotMessage);
    const JudgedReply judged = co_await judging;
    co_return judged.outcome;
}
