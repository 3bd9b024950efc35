/*
 * Converts one custom schedule to and from JSON through a single static table. Its begin and end
 * must each name a date, while the ids and texts are plain required entries.
 */
#include "models/user/SingleCustomCalendarData.h"

#include "models/common/JsonRecord.h"
#include "models/user/CalendarReplyFields.h"

namespace {
using SingleCustomCalendarDataRecord = JsonRecord<SingleCustomCalendarData>;

const SingleCustomCalendarDataRecord& singleCustomCalendarDataTable()
{
    // Each time entry first stores the integer in the record and then tests the stored value, so
    // the check depends on that order. A failed check ends the read, and no record is returned.
    // Writing puts the integers out without the test.
    static const SingleCustomCalendarDataRecord t { calendarreply::epochSeconds<SingleCustomCalendarData>(
                                                        "begin_time", &SingleCustomCalendarData::beginTime),
        calendarreply::epochSeconds<SingleCustomCalendarData>("end_time", &SingleCustomCalendarData::endTime),
        SingleCustomCalendarDataRecord::required("id", &SingleCustomCalendarData::id),
        SingleCustomCalendarDataRecord::required("location_id", &SingleCustomCalendarData::locationId),
        SingleCustomCalendarDataRecord::required("other_user_id", &SingleCustomCalendarData::otherUserId),
        SingleCustomCalendarDataRecord::required("title", &SingleCustomCalendarData::title),
        SingleCustomCalendarDataRecord::required("location", &SingleCustomCalendarData::location) };
    return t;
}
} // namespace

SingleCustomCalendarData SingleCustomCalendarData::fromJson(const nlohmann::ordered_json& json)
{
    return singleCustomCalendarDataTable().read(json);
}

nlohmann::ordered_json SingleCustomCalendarData::toJson() const { return singleCustomCalendarDataTable().write(*this); }
