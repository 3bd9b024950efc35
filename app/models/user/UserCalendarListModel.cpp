/*
 * Converts the calendar list reply to and from JSON. The static table covers the envelope; under
 * "data" sits a UserCalendarListInfo, which holds the appointments and weekly hours and has a
 * table of its own.
 */
#include "models/user/UserCalendarListModel.h"

#include "models/common/JsonRecord.h"
#include "models/user/CalendarReplyFields.h"

namespace {
using UserCalendarListModelRecord = JsonRecord<UserCalendarListModel>;

const UserCalendarListModelRecord& userCalendarListModelTable()
{
    // The token must be a text here, so the null that SingleCustomCalendarModel accepts is
    // refused. "exdata" is checked but not kept, and writing puts null back.
    static const UserCalendarListModelRecord t { UserCalendarListModelRecord::required(
                                                     "code", &UserCalendarListModel::code),
        UserCalendarListModelRecord::required("data", &UserCalendarListModel::data),
        calendarreply::nullExdata<UserCalendarListModel>(),
        UserCalendarListModelRecord::required("message", &UserCalendarListModel::message),
        UserCalendarListModelRecord::required("time", &UserCalendarListModel::time),
        UserCalendarListModelRecord::required("token", &UserCalendarListModel::token) };
    return t;
}
} // namespace

UserCalendarListModel UserCalendarListModel::fromJson(const nlohmann::ordered_json& json)
{
    return userCalendarListModelTable().read(json);
}

nlohmann::ordered_json UserCalendarListModel::toJson() const { return userCalendarListModelTable().write(*this); }
