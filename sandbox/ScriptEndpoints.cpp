/*
 * Plays the platform's shot endpoints on lists in memory: one list of shots for each order and a
 * separate history. install ties the calls to handlers that check the session first, then the
 * parameters, and only then read or change the lists. Both ways of saving, and addShot, go through
 * store, which hands out ids or replaces a known shot. On every call but Read, a failure queued by
 * failNext takes the handler's place once, and answer adds the delay set for the call.
 */
#include "ScriptEndpoints.h"

#include "PlatformDouble.h"

#include <algorithm>

using Json = nlohmann::ordered_json;

namespace {
// The keys of a shot, in the order the platform writes them.
const char* const ShotKeys[] = { "camera_position", "duration", "focal_length", "relation_id", "script_id",
    "light_image_list", "notes", "posture_image_list", "reference_image_list", "scene_image_list", "shooting_scale",
    "movement", "music", "dialog", "external_link", "sort" };
// The 9 text keys, the 4 list keys and the 3 integer keys named in isShot add up to the 16 of
// ShotKeys. isShot relies on that sum, so a new key has to go into both ShotKeys and its group.
const char* const TextKeys[] = { "camera_position", "duration", "focal_length", "notes", "shooting_scale", "movement",
    "music", "dialog", "external_link" };
const char* const ListKeys[] = { "light_image_list", "posture_image_list", "reference_image_list", "scene_image_list" };

// A refusal has code 1, no data and a message. A missing session is answered with code 401
// instead, by the handlers themselves.
SandboxResponse refuse(const QString& message)
{
    return PlatformDouble::json(PlatformDouble::envelope(1, nullptr, message));
}

// The whole Authorization header is taken as the session. An absent header gives an empty string,
// which the handlers treat as not logged in.
QString session(const RecordedRequest& request) { return QString::fromUtf8(request.header("Authorization")); }

// The key has to appear exactly once and its value has to be an integer from end to end. An absent
// key, "order_id=5&order_id=6" and "order_id=5x" all give nullopt.
std::optional<qint64> queryInteger(const RecordedRequest& request, const QString& key)
{
    const QStringList values = request.queryValues(key);
    if (values.size() != 1)
        return std::nullopt;
    bool ok = false;
    const qint64 value = values.first().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<Json> bodyOf(const RecordedRequest& request)
{
    // The last argument turns exceptions off: text that is not JSON comes back as a discarded
    // value, which is refused together with arrays and bare values.
    Json body = Json::parse(request.body.toStdString(), nullptr, false);
    if (body.is_discarded() || !body.is_object())
        return std::nullopt;
    return body;
}

// Strict on purpose of matching the exact shape: a missing key, an extra one or a wrong type fails
// the shot. store and sameIds read the ids without checking, so shots from a request must pass
// here first.
bool isShot(const Json& shot)
{
    // The size test is what catches unknown keys: with exactly 16 entries and each of the 16 names
    // found below, there is no room for another.
    if (!shot.is_object() || shot.size() != std::size(ShotKeys))
        return false;
    for (const char* key : TextKeys) {
        if (!shot.contains(key) || !(shot[key].is_null() || shot[key].is_string()))
            return false;
    }
    // Integers only: "1" as text and 1.0 are both turned down.
    for (const char* key : { "relation_id", "script_id", "sort" }) {
        if (!shot.contains(key) || !shot[key].is_number_integer())
            return false;
    }
    for (const char* key : ListKeys) {
        if (!shot.contains(key) || !shot[key].is_array())
            return false;
        for (const Json& picture : shot[key]) {
            // A picture holds exactly image_url and sort, by the same reasoning of size plus
            // presence.
            if (!picture.is_object() || picture.size() != 2 || !picture.contains("image_url")
                || !picture["image_url"].is_string() || !picture.contains("sort")
                || !picture["sort"].is_number_integer())
                return false;
        }
    }
    return true;
}

// Numbers the pictures from 1 in the order given, so two addresses get sort 1 and 2. That number
// is what lets a client restore the order after read has reversed the list.
Json pictures(const QStringList& urls)
{
    Json list = Json::array();
    qint64 sort = 1;
    for (const QString& url : urls) {
        Json picture = Json::object();
        picture["image_url"] = url.toStdString();
        picture["sort"] = sort++;
        list.push_back(picture);
    }
    return list;
}

// Both ids have to agree. Expects a shot with integer ids, since get throws on another type.
bool sameIds(const Json& a, qint64 relationId, qint64 scriptId)
{
    return a["relation_id"].get<qint64>() == relationId && a["script_id"].get<qint64>() == scriptId;
}
} // namespace

ScriptEndpoints::ScriptEndpoints(qint64 userId)
    : m_userId(userId)
{
}

// The handlers keep a pointer to this object, so it has to live as long as the platform may call
// them.
void ScriptEndpoints::install(PlatformDouble& platform)
{
    platform.on("GET", Base + Read, [this](const RecordedRequest& r) { return answer(Read, read(r)); });
    platform.on("POST", Base + Save, [this](const RecordedRequest& r) {
        // Asked before save runs, so an injected failure leaves the stored shots as they were. The
        // other calls below follow the same pattern, and the failure is delayed like a normal
        // answer.
        if (auto failure = injected(Save))
            return answer(Save, *failure);
        return answer(Save, save(r));
    });
    platform.on("POST", Base + SaveList, [this](const RecordedRequest& r) {
        if (auto failure = injected(SaveList))
            return answer(SaveList, *failure);
        return answer(SaveList, saveList(r));
    });
    platform.on("GET", Base + Delete, [this](const RecordedRequest& r) {
        if (auto failure = injected(Delete))
            return answer(Delete, *failure);
        return answer(Delete, remove(r));
    });
    platform.on("GET", Base + History, [this](const RecordedRequest& r) {
        if (auto failure = injected(History))
            return answer(History, *failure);
        return answer(History, historyPage(r));
    });
}

// Builds a shot that isShot accepts, with the keys inserted in the order of ShotKeys, which
// ordered_json preserves.
Json ScriptEndpoints::shot(qint64 sort, const QString& focalLength, const QString& shootingScale,
    const QString& cameraPosition, const QString& duration, const QString& notes, const QString& link,
    const QStringList& references, const QStringList& scenes, const QStringList& lights, const QStringList& postures)
{
    Json s = Json::object();
    s["camera_position"] = cameraPosition.toStdString();
    s["duration"] = duration.toStdString();
    s["focal_length"] = focalLength.toStdString();
    // Two zero ids mark the shot as new; store replaces them with real ones.
    s["relation_id"] = 0;
    s["script_id"] = 0;
    s["light_image_list"] = pictures(lights);
    s["notes"] = notes.toStdString();
    s["posture_image_list"] = pictures(postures);
    s["reference_image_list"] = pictures(references);
    s["scene_image_list"] = pictures(scenes);
    s["shooting_scale"] = shootingScale.toStdString();
    s["movement"] = "固定";
    s["music"] = nullptr;
    s["dialog"] = nullptr;
    s["external_link"] = link.toStdString();
    s["sort"] = sort;
    return s;
}

QPair<qint64, qint64> ScriptEndpoints::addShot(qint64 orderId, Json shot)
{
    // store writes the new ids into this local copy, which is where the returned pair comes from.
    // The caller's own shot is unchanged.
    store(orderId, shot);
    return { shot["relation_id"].get<qint64>(), shot["script_id"].get<qint64>() };
}

QPair<qint64, qint64> ScriptEndpoints::addHistory(Json shot)
{
    // Always takes fresh ids, from the same counters as store, so a history entry and an order's
    // shot do not share a pair. remove depends on this when it looks through both.
    shot["relation_id"] = m_nextRelationId++;
    shot["script_id"] = m_nextScriptId++;
    m_history.append(shot);
    return { shot["relation_id"].get<qint64>(), shot["script_id"].get<qint64>() };
}

QList<Json> ScriptEndpoints::shots(qint64 orderId) const
{
    // Works on a copy, and an unknown order gives an empty list without being created. Shots with
    // equal sort keep the order in which they were stored.
    QList<Json> list = m_orders.value(orderId);
    std::stable_sort(list.begin(), list.end(),
        [](const Json& a, const Json& b) { return a["sort"].get<qint64>() < b["sort"].get<qint64>(); });
    return list;
}

void ScriptEndpoints::failNext(const QString& call, const QString& message) { m_failures.insert(call, message); }

std::optional<SandboxResponse> ScriptEndpoints::injected(const QString& call)
{
    if (!m_failures.contains(call))
        return std::nullopt;
    // Taking the entry out makes the failure happen once; the next call works normally.
    const QString message = m_failures.take(call);
    // An empty message stands for a server fault: a bare status 500 without an envelope. Any other
    // text becomes an ordinary refusal.
    if (message.isEmpty())
        return SandboxResponse::statusOnly(500);
    return refuse(message);
}

SandboxResponse ScriptEndpoints::answer(const QString& call, SandboxResponse response) const
{
    // Calls without a set delay get 0. The handler has already run by now, so only the reply is
    // late, not the change it made.
    response.delayMs = m_delays.value(call, 0);
    return response;
}

// Returns nullopt on success, otherwise the message to refuse with. On success shot carries its
// final ids, which save sends back.
std::optional<QString> ScriptEndpoints::store(qint64 orderId, Json& shot)
{
    const qint64 relationId = shot["relation_id"].get<qint64>();
    const qint64 scriptId = shot["script_id"].get<qint64>();
    QList<Json>& list = m_orders[orderId];
    // Both ids must be 0 for a new shot. With only one of them 0 the shot is searched for below
    // like a known one, and refused if no stored shot has that pair.
    if (relationId == 0 && scriptId == 0) {
        shot["relation_id"] = m_nextRelationId++;
        shot["script_id"] = m_nextScriptId++;
        list.append(shot);
        return std::nullopt;
    }
    // Looks in this order only, so a shot of another order is refused. A match is replaced whole,
    // its sort included, but keeps its place in the list.
    for (Json& stored : list) {
        if (sameIds(stored, relationId, scriptId)) {
            stored = shot;
            return std::nullopt;
        }
    }
    return QStringLiteral("分镜不存在");
}

SandboxResponse ScriptEndpoints::read(const RecordedRequest& request) const
{
    if (session(request).isEmpty())
        return PlatformDouble::json(PlatformDouble::envelope(401, nullptr, QStringLiteral("请先登录")));
    const std::optional<qint64> orderId = queryInteger(request, QStringLiteral("order_id"));
    if (!orderId)
        return refuse(QStringLiteral("参数错误"));
    // Last first, and each picture list the same: the platform keeps no order.
    QList<Json> list = shots(*orderId);
    // Shots with sort 1, 2, 3 are sent as 3, 2, 1, so a client that trusts the order of arrival
    // instead of sort shows it at once.
    std::reverse(list.begin(), list.end());
    Json data = Json::array();
    // Each shot is copied, so reversing its picture lists does not reach the stored one. The sort
    // values inside stay as they are.
    for (Json shot : list) {
        for (const char* key : ListKeys) {
            Json& pictures = shot[key];
            std::reverse(pictures.begin(), pictures.end());
        }
        data.push_back(shot);
    }
    return PlatformDouble::json(PlatformDouble::envelope(0, data, QStringLiteral("success"), session(request)));
}

SandboxResponse ScriptEndpoints::save(const RecordedRequest& request)
{
    if (session(request).isEmpty())
        return PlatformDouble::json(PlatformDouble::envelope(401, nullptr, QStringLiteral("请先登录")));
    std::optional<Json> body = bodyOf(request);
    // The size of 2 together with both names rules out extra keys. Presence is tested before each
    // use of [], which on a changeable object would insert the missing key.
    if (!body || body->size() != 2 || !body->contains("order_script_data") || !body->contains("order_id")
        || !(*body)["order_id"].is_number_integer() || !isShot((*body)["order_script_data"]))
        return refuse(QStringLiteral("参数错误"));
    // A copy, because store writes the new ids into it; the answer below reads them from there.
    // For a known shot they are the ones the client sent.
    Json shot = (*body)["order_script_data"];
    if (const std::optional<QString> refusal = store((*body)["order_id"].get<qint64>(), shot))
        return refuse(*refusal);
    Json data = Json::object();
    data["script_id"] = shot["script_id"];
    data["relation_id"] = shot["relation_id"];
    return PlatformDouble::json(PlatformDouble::envelope(0, data, QStringLiteral("success"), session(request)));
}

SandboxResponse ScriptEndpoints::saveList(const RecordedRequest& request)
{
    if (session(request).isEmpty())
        return PlatformDouble::json(PlatformDouble::envelope(401, nullptr, QStringLiteral("请先登录")));
    std::optional<Json> body = bodyOf(request);
    if (!body || body->size() != 2 || !body->contains("order_script_list") || !body->contains("order_id")
        || !(*body)["order_id"].is_number_integer() || !(*body)["order_script_list"].is_array())
        return refuse(QStringLiteral("参数错误"));
    // The whole list is checked for shape before the first shot is stored. An empty list passes
    // and changes nothing.
    for (const Json& shot : (*body)["order_script_list"]) {
        if (!isShot(shot))
            return refuse(QStringLiteral("参数错误"));
    }
    const qint64 orderId = (*body)["order_id"].get<qint64>();
    // All or nothing, as one transaction.
    const QList<Json> before = m_orders.value(orderId);
    // A refusal can still come here, for an id the order does not have. If the third shot is
    // refused, the first two are already stored, which is why the list is put back.
    for (Json shot : (*body)["order_script_list"]) {
        if (const std::optional<QString> refusal = store(orderId, shot)) {
            // Only the list goes back. The id counters do not, so numbers given to the discarded
            // shots are skipped.
            m_orders[orderId] = before;
            return refuse(*refusal);
        }
    }
    // No data on success: a client learns the ids of its new shots by reading the order again.
    return PlatformDouble::json(PlatformDouble::envelope(0, nullptr, QStringLiteral("success"), session(request)));
}

// The request names no order, so every order is searched for the pair of ids, and then the
// history.
SandboxResponse ScriptEndpoints::remove(const RecordedRequest& request)
{
    if (session(request).isEmpty())
        return PlatformDouble::json(PlatformDouble::envelope(401, nullptr, QStringLiteral("请先登录")));
    const std::optional<qint64> relationId = queryInteger(request, QStringLiteral("relation_id"));
    const std::optional<qint64> scriptId = queryInteger(request, QStringLiteral("script_id"));
    if (!relationId || !scriptId)
        return refuse(QStringLiteral("参数错误"));
    const auto ok
        = PlatformDouble::json(PlatformDouble::envelope(0, nullptr, QStringLiteral("success"), session(request)));
    for (QList<Json>& list : m_orders) {
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (sameIds(list[i], *relationId, *scriptId)) {
                // Returning right after the removal keeps the shifted indexes and the running
                // loops from mattering.
                list.removeAt(i);
                return ok;
            }
        }
    }
    for (qsizetype i = 0; i < m_history.size(); ++i) {
        if (sameIds(m_history[i], *relationId, *scriptId)) {
            m_history.removeAt(i);
            return ok;
        }
    }
    return refuse(QStringLiteral("分镜不存在"));
}

SandboxResponse ScriptEndpoints::historyPage(const RecordedRequest& request) const
{
    if (session(request).isEmpty())
        return PlatformDouble::json(PlatformDouble::envelope(401, nullptr, QStringLiteral("请先登录")));
    const std::optional<qint64> page = queryInteger(request, QStringLiteral("page"));
    const std::optional<qint64> pageSize = queryInteger(request, QStringLiteral("pageSize"));
    const std::optional<qint64> userId = queryInteger(request, QStringLiteral("user_id"));
    if (!page || !pageSize || !userId || *page < 1 || *pageSize < 1)
        return refuse(QStringLiteral("参数错误"));
    // Tested after the parameters, so a malformed request is told about its form first. History is
    // shown to the one user this object was made for.
    if (*userId != m_userId)
        return refuse(QStringLiteral("无权查看"));
    Json data = Json::array();
    // Pages count from 1. With 45 entries and a pageSize of 20, page 3 starts at index 40 and
    // holds 5 entries; page 4 starts at 60 and gives an empty list, still as a success.
    const qint64 first = (*page - 1) * *pageSize;
    for (qint64 i = first; i < first + *pageSize && i < m_history.size(); ++i)
        data.push_back(m_history[static_cast<qsizetype>(i)]);
    return PlatformDouble::json(PlatformDouble::envelope(0, data, QStringLiteral("success"), session(request)));
}
