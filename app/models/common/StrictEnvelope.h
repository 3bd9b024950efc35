#pragma once

#include "models/common/JsonRecord.h"

// What a reply's "exdata" may be: present and null, or (for the calls whose
// server leaves the key out) also absent. Any other value is unreadable.
enum class ExdataRule { PresentAndNull, AbsentOrNull };

// The reply envelope read strictly, around the record M that carries it:
// "code", "message", "time" and "token" with their kinds, "data" of M's data
// kind and "exdata" as the rule says, or JsonReadError. Written in that order
// with "exdata" null. M has the members code, data, message, time and token.
template <class M, ExdataRule rule = ExdataRule::PresentAndNull> const JsonRecord<M>& strictEnvelopeTable()
{
    using T = JsonRecord<M>;
    static const T t {
        T::required("code", &M::code),
        T::required("data", &M::data),
        T::custom(
            "exdata",
            [](const jsonrecord::Json& value, M&, bool present) {
                if (!present && rule == ExdataRule::AbsentOrNull)
                    return;
                if (!present || !value.is_null())
                    throw JsonReadError("\"exdata\" is missing or not null");
            },
            [](const M&) { return jsonrecord::Json(nullptr); }),
        T::required("message", &M::message),
        T::required("time", &M::time),
        T::required("token", &M::token),
    };
    return t;
}
