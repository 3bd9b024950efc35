#include "models/common/ResponseEnvelope.h"

#include "models/common/JsonRecord.h"

namespace {
using T = JsonRecord<ResponseEnvelope>;
const T& table()
{
    using E = ResponseEnvelope;
    static const T t {
        T::custom(
            "code",
            [](const jsonrecord::Json& value, E& e, bool) {
                const std::optional<qint64> code = jsonrecord::Value<qint64>::read(value);
                e.code = code.value_or(0);
                e.hasCode = code.has_value();
            },
            [](const E& e) { return jsonrecord::Json(e.code); }),
        T::lenient("data", &E::data),
        T::lenient("exdata", &E::exdata),
        T::lenient("message", &E::message),
        T::lenient("time", &E::time),
        T::lenient("token", &E::token),
    };
    return t;
}
} // namespace

std::optional<ResponseEnvelope> ResponseEnvelope::read(const std::optional<nlohmann::ordered_json>& reply)
{
    if (!reply || !reply->is_object())
        return std::nullopt;
    return table().read(*reply);
}
