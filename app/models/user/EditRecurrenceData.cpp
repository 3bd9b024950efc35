#include "models/user/EditRecurrenceData.h"

#include "models/common/JsonRecord.h"

namespace {
using T = JsonRecord<EditRecurrenceData>;

const T& table()
{
    static const T t { T::required("begin_time", &EditRecurrenceData::beginTime),
        T::required("day_of_week", &EditRecurrenceData::dayOfWeek),
        T::required("end_time", &EditRecurrenceData::endTime),
        T::required("is_in_business", &EditRecurrenceData::isInBusiness) };
    return t;
}
} // namespace

EditRecurrenceData EditRecurrenceData::fromJson(const nlohmann::ordered_json& json) { return table().read(json); }

nlohmann::ordered_json EditRecurrenceData::toJson() const { return table().write(*this); }
