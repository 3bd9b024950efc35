/*
 * Converts one weekday of the fetched hours to and from JSON through one static table. The two
 * times get a date check on top of the integer read, and the other keys are plain required
 * entries.
 */
#include "models/user/EditRecurrenceData.h"

#include "models/common/JsonRecord.h"
#include "models/user/CalendarReplyFields.h"

namespace {
using EditRecurrenceDataRecord = JsonRecord<EditRecurrenceData>;

const EditRecurrenceDataRecord& editRecurrenceDataTable()
{
    // The date check runs when reading and not when writing. Begin and end are checked one by one,
    // never against each other.
    static const EditRecurrenceDataRecord t { calendarreply::epochSeconds<EditRecurrenceData>(
                                                  "begin_time", &EditRecurrenceData::beginTime),
        EditRecurrenceDataRecord::required("day_of_week", &EditRecurrenceData::dayOfWeek),
        calendarreply::epochSeconds<EditRecurrenceData>("end_time", &EditRecurrenceData::endTime),
        EditRecurrenceDataRecord::required("is_in_business", &EditRecurrenceData::isInBusiness) };
    return t;
}
} // namespace

EditRecurrenceData EditRecurrenceData::fromJson(const nlohmann::ordered_json& json)
{
    return editRecurrenceDataTable().read(json);
}

nlohmann::ordered_json EditRecurrenceData::toJson() const { return editRecurrenceDataTable().write(*this); }
