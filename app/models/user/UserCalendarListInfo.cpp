#include "models/user/UserCalendarListInfo.h"

#include "models/common/JsonRecord.h"

namespace {
using T = JsonRecord<UserCalendarListInfo>;

const T& table()
{
    static const T t { T::required("calendar_info", &UserCalendarListInfo::calendarInfo),
        T::required("recurrence_info", &UserCalendarListInfo::recurrenceData) };
    return t;
}
} // namespace

UserCalendarListInfo UserCalendarListInfo::fromJson(const nlohmann::ordered_json& json) { return table().read(json); }

nlohmann::ordered_json UserCalendarListInfo::toJson() const { return table().write(*this); }
