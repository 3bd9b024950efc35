/*
 * Converts the single-schedule reply to and from JSON. The table covers the envelope, and the
 * schedule under "data" has its own in SingleCustomCalendarData.
 */
#include "models/user/SingleCustomCalendarModel.h"

#include "models/common/JsonRecord.h"
#include "models/user/CalendarReplyFields.h"

namespace {
using SingleCustomCalendarModelRecord = JsonRecord<SingleCustomCalendarModel>;

const SingleCustomCalendarModelRecord& singleCustomCalendarModelTable()
{
    // The token key must be present even when its value is null: null empties the optional, and ""
    // stays a text. `nullExdata` needs its type spelled out because it takes no argument to deduce
    // it from, whereas `nullableText` gets it from the member pointer.
    static const SingleCustomCalendarModelRecord t { SingleCustomCalendarModelRecord::required(
                                                         "code", &SingleCustomCalendarModel::code),
        SingleCustomCalendarModelRecord::required("data", &SingleCustomCalendarModel::data),
        calendarreply::nullExdata<SingleCustomCalendarModel>(),
        SingleCustomCalendarModelRecord::required("message", &SingleCustomCalendarModel::message),
        SingleCustomCalendarModelRecord::required("time", &SingleCustomCalendarModel::time),
        calendarreply::nullableText("token", &SingleCustomCalendarModel::token) };
    return t;
}
} // namespace

SingleCustomCalendarModel SingleCustomCalendarModel::fromJson(const nlohmann::ordered_json& json)
{
    return singleCustomCalendarModelTable().read(json);
}

nlohmann::ordered_json SingleCustomCalendarModel::toJson() const
{
    return singleCustomCalendarModelTable().write(*this);
}
