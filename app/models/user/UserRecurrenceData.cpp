#include "models/user/UserRecurrenceData.h"

#include "models/common/JsonRecord.h"

namespace {
using T = JsonRecord<UserRecurrenceData>;

const T& table()
{
    static const T t { T::required("begin_time", &UserRecurrenceData::beginTime),
        T::required("end_time", &UserRecurrenceData::endTime),
        T::required("day_of_week", &UserRecurrenceData::dayOfWeek) };
    return t;
}
} // namespace

UserRecurrenceData UserRecurrenceData::fromJson(const nlohmann::ordered_json& json) { return table().read(json); }

nlohmann::ordered_json UserRecurrenceData::toJson() const { return table().write(*this); }
