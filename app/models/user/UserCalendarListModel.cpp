#include "models/user/UserCalendarListModel.h"

#include "models/common/JsonRecord.h"
#include "models/user/CalendarReplyFields.h"

namespace {
using T = JsonRecord<UserCalendarListModel>;

const T& table()
{
    static const T t { T::required("code", &UserCalendarListModel::code),
        T::required("data", &UserCalendarListModel::data), calendarreply::nullExdata<UserCalendarListModel>(),
        T::required("message", &UserCalendarListModel::message), T::required("time", &UserCalendarListModel::time),
        T::required("token", &UserCalendarListModel::token) };
    return t;
}
} // namespace

UserCalendarListModel UserCalendarListModel::fromJson(const nlohmann::ordered_json& json) { return table().read(json); }

nlohmann::ordered_json UserCalendarListModel::toJson() const { return table().write(*this); }
