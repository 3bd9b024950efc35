/*
 * Reads a platform reply leniently: a reply that is no object gives nothing, and otherwise a table
 * fills the fields, with defaults for what does not fit. "code" needs its own reader, since a
 * default of 0 would look like success.
 */
#include "models/common/ResponseEnvelope.h"

#include "models/common/JsonRecord.h"

namespace {
using ResponseEnvelopeRecord = JsonRecord<ResponseEnvelope>;
const ResponseEnvelopeRecord& responseEnvelopeTable()
{
    using E = ResponseEnvelope;
    static const ResponseEnvelopeRecord t {
        ResponseEnvelopeRecord::custom(
            "code",
            [](const jsonrecord::Json& value, E& e, bool) {
                // A missing key arrives as null and so fails the integer read. For "code": "0"
                // this gives code 0 with hasCode false, and ok() stays false.
                const std::optional<qint64> code = jsonrecord::Value<qint64>::read(value);
                e.code = code.value_or(0);
                e.hasCode = code.has_value();
            },
            [](const E& e) { return jsonrecord::Json(e.code); }),
        ResponseEnvelopeRecord::lenient("data", &E::data),
        ResponseEnvelopeRecord::lenient("exdata", &E::exdata),
        ResponseEnvelopeRecord::lenient("message", &E::message),
        ResponseEnvelopeRecord::lenient("time", &E::time),
        ResponseEnvelopeRecord::lenient("token", &E::token),
    };
    return t;
}
} // namespace

std::optional<ResponseEnvelope> ResponseEnvelope::read(const std::optional<nlohmann::ordered_json>& reply)
{
    if (!reply || !reply->is_object())
        return std::nullopt;
    return responseEnvelopeTable().read(*reply);
}
