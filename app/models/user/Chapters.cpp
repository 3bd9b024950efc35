#include "models/user/Chapters.h"

#include "models/common/JsonRecord.h"

using Json = nlohmann::ordered_json;

namespace {
using T = JsonRecord<Chapters>;
const T& table()
{
    static const T t { T::required("id", &Chapters::id), T::required("title", &Chapters::title) };
    return t;
}
} // namespace

Chapters Chapters::fromJson(const Json& json) { return table().read(json); }

Json Chapters::toJson() const { return table().write(*this); }
