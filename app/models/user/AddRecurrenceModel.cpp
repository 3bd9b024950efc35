#include "models/user/AddRecurrenceModel.h"

#include "models/common/JsonRecord.h"

namespace {
using T = JsonRecord<AddRecurrenceModel>;

const T& table()
{
    static const T t { T::required("begin_time", &AddRecurrenceModel::beginTime),
        T::required("end_time", &AddRecurrenceModel::endTime),
        T::required("day_of_week", &AddRecurrenceModel::dayOfWeek),
        T::required("is_in_business", &AddRecurrenceModel::isInBusiness) };
    return t;
}
} // namespace

AddRecurrenceModel AddRecurrenceModel::fromJson(const nlohmann::ordered_json& json) { return table().read(json); }

nlohmann::ordered_json AddRecurrenceModel::toJson() const { return table().write(*this); }
