#include "models/user/SingleCustomCalendarData.h"

#include "models/common/JsonRecord.h"

namespace {
using T = JsonRecord<SingleCustomCalendarData>;

const T& table()
{
    static const T t { T::required("begin_time", &SingleCustomCalendarData::beginTime),
        T::required("end_time", &SingleCustomCalendarData::endTime), T::required("id", &SingleCustomCalendarData::id),
        T::required("location_id", &SingleCustomCalendarData::locationId),
        T::required("other_user_id", &SingleCustomCalendarData::otherUserId),
        T::required("title", &SingleCustomCalendarData::title),
        T::required("location", &SingleCustomCalendarData::location) };
    return t;
}
} // namespace

SingleCustomCalendarData SingleCustomCalendarData::fromJson(const nlohmann::ordered_json& json)
{
    return table().read(json);
}

nlohmann::ordered_json SingleCustomCalendarData::toJson() const { return table().write(*this); }
