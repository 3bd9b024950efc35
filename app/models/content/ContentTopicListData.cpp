/*
 * Reads and writes one topic record through a single key table shared by both directions, so a key
 * added or renamed there changes fromJson and toJson together.
 */
#include "models/content/ContentTopicListData.h"

#include "models/common/JsonRecord.h"

namespace {
const JsonRecord<ContentTopicListData>& contentTopicListDataTable()
{
    using R = ContentTopicListData;
    using T = JsonRecord<R>;
    static const T t { T::required("id", &R::id), T::required("num_views", &R::numViews),
        T::required("topic", &R::topic) };
    return t;
}
} // namespace

ContentTopicListData ContentTopicListData::fromJson(const nlohmann::ordered_json& json)
{
    return contentTopicListDataTable().read(json);
}
nlohmann::ordered_json ContentTopicListData::toJson() const { return contentTopicListDataTable().write(*this); }
