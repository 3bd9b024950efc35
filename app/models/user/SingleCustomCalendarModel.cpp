#include "models/user/SingleCustomCalendarModel.h"

#include "models/common/JsonRecord.h"
#include "models/user/CalendarReplyFields.h"

namespace {
using T = JsonRecord<SingleCustomCalendarModel>;

const T& table()
{
    static const T t { T::required("code", &SingleCustomCalendarModel::code),
        T::required("data", &SingleCustomCalendarModel::data), calendarreply::nullExdata<SingleCustomCalendarModel>(),
        T::required("message", &SingleCustomCalendarModel::message),
        T::required("time", &SingleCustomCalendarModel::time),
        calendarreply::nullableText("token", &SingleCustomCalendarModel::token) };
    return t;
}
} // namespace

SingleCustomCalendarModel SingleCustomCalendarModel::fromJson(const nlohmann::ordered_json& json)
{
    return table().read(json);
}

nlohmann::ordered_json SingleCustomCalendarModel::toJson() const { return table().write(*this); }
