/*
 * Converts the body of the calendar reply, two lists, to and from JSON through one static table.
 */
#include "models/user/UserCalendarListInfo.h"

#include "models/common/JsonRecord.h"

namespace {
using UserCalendarListInfoRecord = JsonRecord<UserCalendarListInfo>;

const UserCalendarListInfoRecord& userCalendarListInfoTable()
{
    // The key "recurrence_info" fills the member `recurrenceData`; the names differ, so a search
    // for one misses the other. It is required although the weekly hours are not shown.
    static const UserCalendarListInfoRecord t { UserCalendarListInfoRecord::required(
                                                    "calendar_info", &UserCalendarListInfo::calendarInfo),
        UserCalendarListInfoRecord::required("recurrence_info", &UserCalendarListInfo::recurrenceData) };
    return t;
}
} // namespace

UserCalendarListInfo UserCalendarListInfo::fromJson(const nlohmann::ordered_json& json)
{
    return userCalendarListInfoTable().read(json);
}

nlohmann::ordered_json UserCalendarListInfo::toJson() const { return userCalendarListInfoTable().write(*this); }
