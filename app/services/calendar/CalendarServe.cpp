/*
 * Sends calendar requests to the platform and sorts each reply into a CalendarOutcome. Reads and
 * writes share one path: the sessionEnds() value is taken first, the request awaited, then
 * judgeCalendarReply checks the envelope and the session and stores a new token; reads go on to
 * parse the record. Lookups build on the read of the user's calendar and search its custom
 * schedules, which lets a caller learn what became of a write whose answer was lost. The body
 * builders do no I/O and fix the field names the platform receives.
 */
#include "services/calendar/CalendarServe.h"

#include "models/common/ResponseEnvelope.h"
#include "services/core/HttpsClient.h"
#include "services/core/TokenService.h"

#include <QDebug>

using Json = nlohmann::ordered_json;

namespace {
// The verdict on a reply; on success the token has been stored.
QCoro::Task<CalendarOutcome> judgeCalendarReply(std::optional<Json> reply, quint64 session)
{
    CalendarOutcome outcome;
    const std::optional<ResponseEnvelope> envelope = ResponseEnvelope::read(reply);
    if (!envelope || !envelope->ok()) {
        outcome.kind = CalendarOutcome::Failed;
        // No envelope means no readable answer, so the call may still have taken effect; an
        // envelope with an error code is a definite refusal and leaves lost false.
        outcome.lost = !envelope;
        outcome.failureMessage
            = envelope && !envelope->message.isEmpty() ? envelope->message : ResponseEnvelope::NoReplyMessage;
        co_return outcome;
    }
    // A reply that arrives after sign-out belongs to a session that is over.
    if (TokenService::sessionEnds() != session) {
        outcome.kind = CalendarOutcome::Stale;
        co_return outcome;
    }
    // Only a real token renews the session: a null one (the single-schedule
    // reply may carry one) must not end it.
    const auto token = reply->find("token");
    if (token != reply->end() && token->is_string() && !token->get<std::string>().empty())
        co_await TokenService::renewData(QString::fromStdString(token->get<std::string>()));
    outcome.kind = CalendarOutcome::Ok;
    co_return outcome;
}

template <class M> QCoro::Task<CalendarReply<M>> read(QString path, Json query)
{
    // Taken before the request: a sign-out during the await changes the value, and a successful
    // reply is then judged Stale.
    const quint64 session = TokenService::sessionEnds();
    HttpsClient client;
    const std::optional<Json> reply = co_await client.get(path, query);
    CalendarReply<M> result;
    // Assigns only the outcome part; record stays empty unless the parsing below succeeds, so
    // callers check ok() before using it.
    static_cast<CalendarOutcome&>(result) = co_await judgeCalendarReply(reply, session);
    if (!result.ok())
        co_return result;
    try {
        result.record = M::fromJson(*reply);
    } catch (const std::exception& e) {
        qWarning().noquote() << "日程回复无法读取:" << path << e.what();
        // By now any new token is stored; only the record is given up. failureMessage stays empty,
        // since the envelope itself was good.
        result.kind = CalendarOutcome::Malformed;
    }
    co_return result;
}

QCoro::Task<CalendarOutcome> write(QString path, Json body)
{
    const quint64 session = TokenService::sessionEnds();
    HttpsClient client;
    const std::optional<Json> reply = co_await client.post(path, body);
    co_return co_await judgeCalendarReply(reply, session);
}

Json queryOf(const char* key, qint64 value)
{
    Json query = Json::object();
    query[key] = value;
    return query;
}

// Yields 0 for a missing key, a null or any other non-integer, so a caller cannot tell these from
// a 0 that was sent.
qint64 integerIn(const Json& body, const char* key)
{
    const auto it = body.find(key);
    return it != body.end() && it->is_number_integer() ? it->get<qint64>() : 0;
}

const QString CustomScheduleTypeName = QStringLiteral("自定义日程");

// Reads the user's calendar and gives the id of the first custom schedule `matches` takes.
template <class Match> QCoro::Task<ScheduleLookup> lookUp(qint64 userId, Match matches)
{
    const CalendarReply<UserCalendarListModel> calendar = co_await CalendarServe::getUserCalendar(userId);
    ScheduleLookup lookup;
    static_cast<CalendarOutcome&>(lookup) = calendar;
    if (calendar.kind == CalendarOutcome::Malformed) {
        // A calendar that does not read tells nothing either way.
        lookup.kind = CalendarOutcome::Failed;
        // The Malformed outcome carries no text, so one is supplied here; lost remains false
        // because a reply did arrive.
        lookup.failureMessage = ResponseEnvelope::NoReplyMessage;
    }
    if (!lookup.ok())
        co_return lookup;
    for (const UserCalendarData& entry : calendar.record->data.calendarInfo) {
        // The type test keeps a calendar entry of another kind with the same targetId from
        // matching.
        if (entry.goodsTypeName == CustomScheduleTypeName && matches(entry)) {
            lookup.id = entry.targetId;
            break;
        }
    }
    co_return lookup;
}
} // namespace

QCoro::Task<CalendarReply<UserCalendarListModel>> CalendarServe::getUserCalendar(qint64 userId)
{
    return read<UserCalendarListModel>(UserCalendarPath, queryOf("user_id", userId));
}

QCoro::Task<CalendarReply<SingleCustomCalendarModel>> CalendarServe::getCustomCalendar(qint64 calendarId)
{
    return read<SingleCustomCalendarModel>(CustomCalendarPath, queryOf("calendar_id", calendarId));
}

QCoro::Task<CalendarReply<EditRecurrenceModel>> CalendarServe::getEditRecurrence(qint64 userId)
{
    return read<EditRecurrenceModel>(EditRecurrencePath, queryOf("user_id", userId));
}

QCoro::Task<CalendarOutcome> CalendarServe::saveCustomCalendar(Json body) { return write(SaveCalendarPath, body); }

QCoro::Task<CalendarOutcome> CalendarServe::saveCustomRecurrence(qint64 userId, QList<AddRecurrenceModel> recurrence)
{
    return write(SaveRecurrencePath, recurrenceBody(userId, recurrence));
}

QCoro::Task<ScheduleLookup> CalendarServe::findSavedSchedule(Json saveBody)
{
    const qint64 party = integerIn(saveBody, "other_user_id");
    const qint64 begin = integerIn(saveBody, "begin_time");
    const qint64 end = integerIn(saveBody, "end_time");
    const qint64 id = integerIn(saveBody, "id");
    const auto title = saveBody.find("title");
    const QString subject
        = title != saveBody.end() && title->is_string() ? QString::fromStdString(title->get<std::string>()) : QString();
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): the lambda's copy; a predicate
    auto looking = lookUp(integerIn(saveBody, "user_id"), [=](const UserCalendarData& entry) {
        // The body of a new schedule has no "id", so integerIn gives 0 and the content alone
        // decides; with id 7, an entry of equal content but targetId 8 is passed over.
        return entry.subject == subject && entry.beginTime == begin && entry.endTime == end
            && entry.oppositeUid == party && (id == 0 || entry.targetId == id);
    });
    co_return co_await looking;
}

QCoro::Task<ScheduleLookup> CalendarServe::findSchedule(qint64 userId, qint64 id)
{
    // NOLINTNEXTLINE(cppcoreguidelines-avoid-reference-coroutine-parameters): not a coroutine: a predicate
    auto looking = lookUp(userId, [id](const UserCalendarData& entry) { return entry.targetId == id; });
    co_return co_await looking;
}

Json CalendarServe::saveBody(
    qint64 userId, qint64 locationId, qint64 beginTime, qint64 endTime, const QString& title, qint64 id)
{
    Json body = Json::object();
    body["user_id"] = userId;
    // The other party is the user as well; findSavedSchedule later compares this value with the
    // entry's oppositeUid.
    body["other_user_id"] = userId;
    body["location_id"] = locationId;
    body["begin_time"] = beginTime;
    body["end_time"] = endTime;
    body["title"] = title.toStdString();
    if (id != 0)
        body["id"] = id;
    return body;
}

Json CalendarServe::deleteBody(qint64 id)
{
    // Sent through saveCustomCalendar like any other save; is_delete is what marks it as a
    // deletion.
    Json body = Json::object();
    body["id"] = id;
    body["is_delete"] = 1;
    return body;
}

Json CalendarServe::recurrenceBody(qint64 userId, const QList<AddRecurrenceModel>& recurrence)
{
    // Starts as an array so that an empty recurrence is sent as [] rather than null.
    Json list = Json::array();
    for (const AddRecurrenceModel& day : recurrence)
        list.push_back(day.toJson());
    Json body = Json::object();
    body["user_id"] = userId;
    body["recurrence"] = list;
    return body;
}
