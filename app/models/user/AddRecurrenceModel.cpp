/*
 * Turns one weekday's hours into JSON and back through a single static table.
 */
#include "models/user/AddRecurrenceModel.h"

#include "models/common/JsonRecord.h"

namespace {
using AddRecurrenceModelRecord = JsonRecord<AddRecurrenceModel>;

const AddRecurrenceModelRecord& addRecurrenceModelTable()
{
    // These are plain integer entries: the times get no date check like the one in
    // EditRecurrenceData, and the flag is a number, so an open day goes out as 1 and not as true.
    static const AddRecurrenceModelRecord t { AddRecurrenceModelRecord::required(
                                                  "begin_time", &AddRecurrenceModel::beginTime),
        AddRecurrenceModelRecord::required("end_time", &AddRecurrenceModel::endTime),
        AddRecurrenceModelRecord::required("day_of_week", &AddRecurrenceModel::dayOfWeek),
        AddRecurrenceModelRecord::required("is_in_business", &AddRecurrenceModel::isInBusiness) };
    return t;
}
} // namespace

AddRecurrenceModel AddRecurrenceModel::fromJson(const nlohmann::ordered_json& json)
{
    return addRecurrenceModelTable().read(json);
}

nlohmann::ordered_json AddRecurrenceModel::toJson() const { return addRecurrenceModelTable().write(*this); }
