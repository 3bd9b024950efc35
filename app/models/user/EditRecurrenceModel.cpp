#include "models/user/EditRecurrenceModel.h"

#include "models/common/JsonRecord.h"
#include "models/user/CalendarReplyFields.h"

namespace {
using T = JsonRecord<EditRecurrenceModel>;

const T& table()
{
    static const T t { T::required("code", &EditRecurrenceModel::code), T::required("data", &EditRecurrenceModel::data),
        calendarreply::nullExdata<EditRecurrenceModel>(), T::required("message", &EditRecurrenceModel::message),
        T::required("time", &EditRecurrenceModel::time), T::required("token", &EditRecurrenceModel::token) };
    return t;
}
} // namespace

EditRecurrenceModel EditRecurrenceModel::fromJson(const nlohmann::ordered_json& json) { return table().read(json); }

nlohmann::ordered_json EditRecurrenceModel::toJson() const { return table().write(*this); }
