/*
 * Plays the calendar service of one user in memory, for reading and saving appointments, own
 * schedules and weekly business hours. Handlers registered on the platform double share this
 * object's lists, so a saved change shows up in the next read. Requests pass a session check
 * before anything else, then checks on their parameters or body, and only then is state read or
 * changed. Refusals travel as envelopes with code 401 for a missing session and 1 for the rest,
 * while success is code 0.
 */
#include "CalendarEndpoints.h"

#include "PlatformDouble.h"

#include <algorithm>

using Json = nlohmann::ordered_json;

namespace {
const QString Base = QStringLiteral("/mobileapp/user/calendar/");

// Builds a refusal with code 1 and no data. The missing-session answer is built separately because
// it carries 401.
SandboxResponse calendarRefuse(const QString& message)
{
    return PlatformDouble::json(PlatformDouble::envelope(1, nullptr, message));
}

// Gives the Authorization header as text. The handlers treat an empty result as signed out, and
// most successful answers return the same text as their token.
QString calendarSession(const RecordedRequest& request) { return QString::fromUtf8(request.header("Authorization")); }

// A missing key, a boolean, a string or a fraction such as 1.0 all give false. Callers run this
// before get or a const lookup, since a const operator[] must not be used on an absent key.
bool isInteger(const Json& object, const char* key)
{
    const auto it = object.find(key);
    return it != object.end() && it->is_number_integer();
}

// The key must occur exactly once and hold a whole decimal number, so "7" gives 7, while "", "7x"
// or a repeated key gives nothing. Comparing that nothing with an id counts as unequal, which lets
// callers refuse bad input and a foreign user in one test.
std::optional<qint64> calendarQueryInteger(const RecordedRequest& request, const QString& key)
{
    const QStringList values = request.queryValues(key);
    if (values.size() != 1)
        return std::nullopt;
    bool ok = false;
    const qint64 value = values.first().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

std::optional<Json> calendarBodyOf(const RecordedRequest& request)
{
    // With exceptions turned off, malformed text yields a discarded value instead of a throw, so
    // it can be turned into a plain refusal.
    Json body = Json::parse(request.body.toStdString(), nullptr, false);
    if (body.is_discarded() || !body.is_object())
        return std::nullopt;
    return body;
}
} // namespace

// Seeds days 1 to 7 in order, each with zero times and marked in business, so the recurrence list
// is complete before the first save.
CalendarEndpoints::CalendarEndpoints(qint64 userId)
    : m_userId(userId)
{
    for (qint64 day = 1; day <= 7; ++day)
        setHours(day, 0, 0, true);
}

void CalendarEndpoints::install(PlatformDouble& platform)
{
    // The handlers keep a pointer to this object, so it must stay alive and in place for as long
    // as the platform may call them.
    platform.on(
        "GET", Base + QStringLiteral("get_user_calendar"), [this](const RecordedRequest& r) { return calendar(r); });
    platform.on("GET", Base + QStringLiteral("get_custom_calendar_by_id"),
        [this](const RecordedRequest& r) { return customCalendar(r); });
    platform.on("GET", Base + QStringLiteral("get_user_edit_recurrence"),
        [this](const RecordedRequest& r) { return editRecurrence(r); });
    platform.on("POST", Base + QStringLiteral("save_custom_calendar"),
        [this](const RecordedRequest& r) { return saveCalendar(r); });
    platform.on("POST", Base + QStringLiteral("save_custom_recurrence"),
        [this](const RecordedRequest& r) { return saveRecurrence(r); });
}

void CalendarEndpoints::addAppointment(qint64 beginTime, qint64 endTime, const QString& subject, qint64 oppositeUid,
    const QString& oppositeName, const QString& avatarUrl, qint64 goodsTypePid, const QString& goodsTypeName,
    const QString& location, qint64 targetId)
{
    Json entry = Json::object();
    entry["begin_time"] = beginTime;
    entry["end_time"] = endTime;
    entry["subject"] = subject.toStdString();
    entry["opposite_uid"] = oppositeUid;
    entry["opposite_name"] = oppositeName.toStdString();
    entry["opposite_avatar_url"] = avatarUrl.toStdString();
    entry["goods_type_pid"] = goodsTypePid;
    entry["goods_type_name"] = goodsTypeName.toStdString();
    entry["location"] = location.toStdString();
    entry["target_id"] = targetId;
    // The chat id is derived from the target: 42 gives "group_@KWDX#42".
    entry["chat_id"] = QStringLiteral("group_@KWDX#%1").arg(targetId).toStdString();
    m_appointments.push_back(entry);
}

qint64 CalendarEndpoints::addSchedule(qint64 beginTime, qint64 endTime, const QString& title, qint64 locationId)
{
    // The counter only moves forward, so deleting a schedule does not free its id for a later one.
    const qint64 id = m_nextId++;
    m_schedules.insert(id, Schedule { id, beginTime, endTime, title, locationId });
    return id;
}

void CalendarEndpoints::setHours(qint64 dayOfWeek, qint64 beginTime, qint64 endTime, bool inBusiness)
{
    Json entry = Json::object();
    entry["begin_time"] = beginTime;
    entry["day_of_week"] = dayOfWeek;
    entry["end_time"] = endTime;
    entry["is_in_business"] = inBusiness;
    // Replaces the entry of the same day in place, which keeps one entry per day and the list's
    // order. A day not yet stored is appended.
    for (Json& stored : m_hours) {
        if (stored["day_of_week"] == dayOfWeek) {
            stored = entry;
            return;
        }
    }
    m_hours.push_back(entry);
}

SandboxResponse CalendarEndpoints::calendar(const RecordedRequest& request) const
{
    if (calendarSession(request).isEmpty())
        return PlatformDouble::json(PlatformDouble::envelope(401, nullptr, QStringLiteral("请先登录")));
    if (calendarQueryInteger(request, QStringLiteral("user_id")) != m_userId)
        return calendarRefuse(QStringLiteral("无权查看该日历"));
    // Works on a copy, so the schedules merged in and the sort below leave the stored appointments
    // untouched.
    Json list = m_appointments;
    for (const Schedule& s : m_schedules) {
        Json entry = Json::object();
        entry["begin_time"] = s.beginTime;
        entry["end_time"] = s.endTime;
        entry["subject"] = s.title.toStdString();
        // A schedule has no other party, so the user stands on the opposite side too, and the
        // empty chat id below leaves it without a chat.
        entry["opposite_uid"] = m_userId;
        entry["opposite_name"] = "我";
        entry["opposite_avatar_url"] = "";
        entry["goods_type_pid"] = 0;
        entry["goods_type_name"] = CustomTypeName.toStdString();
        entry["location"] = LocationName.toStdString();
        entry["target_id"] = s.id;
        entry["chat_id"] = "";
        list.push_back(entry);
    }
    // The sort is stable and schedules were appended last, so at equal begin times an appointment
    // comes before a schedule.
    std::stable_sort(list.begin(), list.end(),
        [](const Json& a, const Json& b) { return a["begin_time"].get<qint64>() < b["begin_time"].get<qint64>(); });
    Json recurrence = Json::array();
    for (const Json& day : m_hours) {
        // Copies the times and the day but leaves out is_in_business, which editRecurrence does
        // return.
        Json entry = Json::object();
        entry["begin_time"] = day["begin_time"];
        entry["end_time"] = day["end_time"];
        entry["day_of_week"] = day["day_of_week"];
        recurrence.push_back(entry);
    }
    Json data = Json::object();
    data["calendar_info"] = list;
    data["recurrence_info"] = recurrence;
    return PlatformDouble::json(PlatformDouble::envelope(0, data, QStringLiteral("success"), calendarSession(request)));
}

SandboxResponse CalendarEndpoints::customCalendar(const RecordedRequest& request) const
{
    if (calendarSession(request).isEmpty())
        return PlatformDouble::json(PlatformDouble::envelope(401, nullptr, QStringLiteral("请先登录")));
    const std::optional<qint64> id = calendarQueryInteger(request, QStringLiteral("calendar_id"));
    // The id is tested before it is dereferenced, and an unreadable id gets the same answer as an
    // unknown one.
    if (!id || !m_schedules.contains(*id))
        return calendarRefuse(QStringLiteral("日程不存在"));
    const Schedule& s = m_schedules[*id];
    Json data = Json::object();
    data["begin_time"] = s.beginTime;
    data["end_time"] = s.endTime;
    data["id"] = s.id;
    data["location_id"] = s.locationId;
    data["other_user_id"] = m_userId;
    data["title"] = s.title.toStdString();
    data["location"] = LocationName.toStdString();
    // This call hands back no renewed token.
    Json reply = PlatformDouble::envelope(0, data, QStringLiteral("success"));
    reply["token"] = nullptr;
    return PlatformDouble::json(reply);
}

SandboxResponse CalendarEndpoints::editRecurrence(const RecordedRequest& request) const
{
    if (calendarSession(request).isEmpty())
        return PlatformDouble::json(PlatformDouble::envelope(401, nullptr, QStringLiteral("请先登录")));
    if (calendarQueryInteger(request, QStringLiteral("user_id")) != m_userId)
        return calendarRefuse(QStringLiteral("无权查看营业时间"));
    return PlatformDouble::json(
        PlatformDouble::envelope(0, m_hours, QStringLiteral("success"), calendarSession(request)));
}

SandboxResponse CalendarEndpoints::saveCalendar(const RecordedRequest& request)
{
    if (calendarSession(request).isEmpty())
        return PlatformDouble::json(PlatformDouble::envelope(401, nullptr, QStringLiteral("请先登录")));
    const std::optional<Json> body = calendarBodyOf(request);
    if (!body)
        return calendarRefuse(QStringLiteral("参数错误"));
    const auto ok = [&] {
        return PlatformDouble::json(
            PlatformDouble::envelope(0, nullptr, QStringLiteral("success"), calendarSession(request)));
    };

    // The presence of is_delete alone selects deletion, whatever its value. The body must then
    // hold exactly id and is_delete, with the number 1: {"id": 5, "is_delete": 1} passes, while an
    // extra title is refused.
    if (body->contains("is_delete")) {
        if (body->size() != 2 || !isInteger(*body, "id") || (*body)["is_delete"] != 1)
            return calendarRefuse(QStringLiteral("参数错误"));
        // remove reports how many entries went, so 0 means the id was unknown.
        if (!m_schedules.remove((*body)["id"].get<qint64>()))
            return calendarRefuse(QStringLiteral("日程不存在"));
        return ok();
    }
    // All fields are checked before anything is stored, so a refused save leaves the schedules as
    // they were.
    for (const char* key : { "user_id", "other_user_id", "location_id", "begin_time", "end_time" })
        if (!isInteger(*body, key))
            return calendarRefuse(QStringLiteral("参数错误"));
    if (!body->contains("title") || !(*body)["title"].is_string())
        return calendarRefuse(QStringLiteral("参数错误"));
    if ((*body)["user_id"] != m_userId)
        return calendarRefuse(QStringLiteral("无权修改该日历"));
    const qint64 begin = (*body)["begin_time"].get<qint64>();
    const qint64 end = (*body)["end_time"].get<qint64>();
    // Equal times are allowed: 100 to 100 passes, 100 to 99 is refused.
    if (end < begin)
        return calendarRefuse(QStringLiteral("开始时间不能晚于结束时间"));
    const QString title = QString::fromStdString((*body)["title"].get<std::string>());
    const qint64 locationId = (*body)["location_id"].get<qint64>();
    // An id means an edit, which must name an existing schedule and replaces the whole record
    // under the same id. Without one, addSchedule assigns a new id, which this answer does not
    // report.
    if (body->contains("id")) {
        if (!isInteger(*body, "id") || !m_schedules.contains((*body)["id"].get<qint64>()))
            return calendarRefuse(QStringLiteral("日程不存在"));
        m_schedules[(*body)["id"].get<qint64>()]
            = Schedule { (*body)["id"].get<qint64>(), begin, end, title, locationId };
    } else {
        addSchedule(begin, end, title, locationId);
    }
    return ok();
}

SandboxResponse CalendarEndpoints::saveRecurrence(const RecordedRequest& request)
{
    if (calendarSession(request).isEmpty())
        return PlatformDouble::json(PlatformDouble::envelope(401, nullptr, QStringLiteral("请先登录")));
    const std::optional<Json> body = calendarBodyOf(request);
    if (!body || !isInteger(*body, "user_id") || !body->contains("recurrence") || !(*body)["recurrence"].is_array()
        || (*body)["recurrence"].size() != 7)
        return calendarRefuse(QStringLiteral("参数错误"));
    if ((*body)["user_id"] != m_userId)
        return calendarRefuse(QStringLiteral("无权修改营业时间"));
    // The seven entries must come in day order 1 to 7, which also rules out duplicates and gaps: a
    // list starting 1, 3 fails at its second entry.
    qint64 expectedDay = 1;
    for (const Json& day : (*body)["recurrence"]) {
        if (!day.is_object() || !isInteger(day, "begin_time") || !isInteger(day, "end_time")
            || !isInteger(day, "day_of_week") || !isInteger(day, "is_in_business") || day["day_of_week"] != expectedDay
            || (day["is_in_business"] != 0 && day["is_in_business"] != 1))
            return calendarRefuse(QStringLiteral("参数错误"));
        ++expectedDay;
    }
    // Storing waits for a second pass so that a bad seventh day cannot leave the first six
    // changed. The flag arrives as 0 or 1 and is stored as a boolean, so 1 is read back as true.
    for (const Json& day : (*body)["recurrence"])
        setHours(day["day_of_week"].get<qint64>(), day["begin_time"].get<qint64>(), day["end_time"].get<qint64>(),
            day["is_in_business"] == 1);
    return PlatformDouble::json(
        PlatformDouble::envelope(0, nullptr, QStringLiteral("success"), calendarSession(request)));
}
