/*
 * Converts one day's business hours to and from JSON through a single table that pairs each key
 * with its field, so reading and writing use the same keys.
 */
#include "models/user/UserRecurrenceData.h"

#include "models/common/JsonRecord.h"

namespace {
using UserRecurrenceDataRecord = JsonRecord<UserRecurrenceData>;

const UserRecurrenceDataRecord& userRecurrenceDataTable()
{
    // Built on the first call and kept, so later reads and writes share one table.
    static const UserRecurrenceDataRecord t { UserRecurrenceDataRecord::required(
                                                  "begin_time", &UserRecurrenceData::beginTime),
        UserRecurrenceDataRecord::required("end_time", &UserRecurrenceData::endTime),
        UserRecurrenceDataRecord::required("day_of_week", &UserRecurrenceData::dayOfWeek) };
    return t;
}
} // namespace

UserRecurrenceData UserRecurrenceData::fromJson(const nlohmann::ordered_json& json)
{
    return userRecurrenceDataTable().read(json);
}

nlohmann::ordered_json UserRecurrenceData::toJson() const { return userRecurrenceDataTable().write(*this); }
