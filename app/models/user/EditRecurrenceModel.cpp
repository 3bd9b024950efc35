/*
 * Converts the whole business-hours reply to and from JSON. The table here covers the envelope,
 * and the weekdays under "data" are EditRecurrenceData records with a table of their own.
 */
#include "models/user/EditRecurrenceModel.h"

#include "models/common/JsonRecord.h"
#include "models/user/CalendarReplyFields.h"

namespace {
using EditRecurrenceModelRecord = JsonRecord<EditRecurrenceModel>;

const EditRecurrenceModelRecord& editRecurrenceModelTable()
{
    // "exdata" has no member behind it: its entry just checks for null and writes null. The token
    // is a plain QString, so a null there is refused.
    static const EditRecurrenceModelRecord t { EditRecurrenceModelRecord::required("code", &EditRecurrenceModel::code),
        EditRecurrenceModelRecord::required("data", &EditRecurrenceModel::data),
        calendarreply::nullExdata<EditRecurrenceModel>(),
        EditRecurrenceModelRecord::required("message", &EditRecurrenceModel::message),
        EditRecurrenceModelRecord::required("time", &EditRecurrenceModel::time),
        EditRecurrenceModelRecord::required("token", &EditRecurrenceModel::token) };
    return t;
}
} // namespace

EditRecurrenceModel EditRecurrenceModel::fromJson(const nlohmann::ordered_json& json)
{
    return editRecurrenceModelTable().read(json);
}

nlohmann::ordered_json EditRecurrenceModel::toJson() const { return editRecurrenceModelTable().write(*this); }
