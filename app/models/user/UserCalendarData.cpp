/*
 * Converts one calendar appointment to and from JSON through a single static table. Begin and end
 * pass a date check when read, since the calendar turns them into days; the remaining keys are
 * plain required entries.
 */
#include "models/user/UserCalendarData.h"

#include "models/common/JsonRecord.h"
#include "models/user/CalendarReplyFields.h"

namespace {
using UserCalendarDataRecord = JsonRecord<UserCalendarData>;

const UserCalendarDataRecord& userCalendarDataTable()
{
    // The "opposite_" keys are required for custom schedules too, so an entry without them is
    // refused whatever its type name. "chat_id" is a text, unlike the integer "target_id" and
    // "opposite_uid", and a number there does not fit.
    static const UserCalendarDataRecord t { calendarreply::epochSeconds<UserCalendarData>(
                                                "begin_time", &UserCalendarData::beginTime),
        calendarreply::epochSeconds<UserCalendarData>("end_time", &UserCalendarData::endTime),
        UserCalendarDataRecord::required("subject", &UserCalendarData::subject),
        UserCalendarDataRecord::required("opposite_uid", &UserCalendarData::oppositeUid),
        UserCalendarDataRecord::required("opposite_name", &UserCalendarData::oppositeName),
        UserCalendarDataRecord::required("opposite_avatar_url", &UserCalendarData::oppositeAvatarUrl),
        UserCalendarDataRecord::required("goods_type_pid", &UserCalendarData::goodsTypePid),
        UserCalendarDataRecord::required("goods_type_name", &UserCalendarData::goodsTypeName),
        UserCalendarDataRecord::required("location", &UserCalendarData::location),
        UserCalendarDataRecord::required("target_id", &UserCalendarData::targetId),
        UserCalendarDataRecord::required("chat_id", &UserCalendarData::chatId) };
    return t;
}
} // namespace

UserCalendarData UserCalendarData::fromJson(const nlohmann::ordered_json& json)
{
    return userCalendarDataTable().read(json);
}

nlohmann::ordered_json UserCalendarData::toJson() const { return userCalendarDataTable().write(*this); }
