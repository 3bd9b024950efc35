#include "models/user/UserCalendarData.h"

#include "models/common/JsonRecord.h"

namespace {
using T = JsonRecord<UserCalendarData>;

const T& table()
{
    static const T t { T::required("begin_time", &UserCalendarData::beginTime),
        T::required("end_time", &UserCalendarData::endTime), T::required("subject", &UserCalendarData::subject),
        T::required("opposite_uid", &UserCalendarData::oppositeUid),
        T::required("opposite_name", &UserCalendarData::oppositeName),
        T::required("opposite_avatar_url", &UserCalendarData::oppositeAvatarUrl),
        T::required("goods_type_pid", &UserCalendarData::goodsTypePid),
        T::required("goods_type_name", &UserCalendarData::goodsTypeName),
        T::required("location", &UserCalendarData::location), T::required("target_id", &UserCalendarData::targetId),
        T::required("chat_id", &UserCalendarData::chatId) };
    return t;
}
} // namespace

UserCalendarData UserCalendarData::fromJson(const nlohmann::ordered_json& json) { return table().read(json); }

nlohmann::ordered_json UserCalendarData::toJson() const { return table().write(*this); }
