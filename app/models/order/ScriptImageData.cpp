/*
 * Defines the picture record once for all four kinds, which are instantiated at the end.
 */
#include "models/order/ScriptImageData.h"

#include "models/common/JsonRecord.h"

namespace {
template <ScriptImageKind Kind> const JsonRecord<ScriptImageData<Kind>>& scriptImageTable()
{
    using R = ScriptImageData<Kind>;
    using T = JsonRecord<R>;
    // Each Kind has its own static table, as the function is instantiated per kind; the two keys
    // are the same in all of them.
    static const T t { T::required("image_url", &R::imageUrl), T::required("sort", &R::sort) };
    return t;
}
} // namespace

template <ScriptImageKind Kind>
ScriptImageData<Kind> ScriptImageData<Kind>::fromJson(const nlohmann::ordered_json& json)
{
    return scriptImageTable<Kind>().read(json);
}

template <ScriptImageKind Kind> nlohmann::ordered_json ScriptImageData<Kind>::toJson() const
{
    return scriptImageTable<Kind>().write(*this);
}

// The header declares these four extern, so other sources link against the definitions made here.
// A new kind needs a line in both places.
template struct ScriptImageData<ScriptImageKind::Reference>;
template struct ScriptImageData<ScriptImageKind::Scene>;
template struct ScriptImageData<ScriptImageKind::Light>;
template struct ScriptImageData<ScriptImageKind::Posture>;
