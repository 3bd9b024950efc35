#pragma once

#include "models/common/JsonRecord.h"

// The reply envelope read strictly, around the record M that carries it:
// "code", "message", "time" and "token" with their kinds, "data" of M's data
// kind and "exdata" present and null, or JsonReadError. Written in that order
// with "exdata" null. M has the members code, data, message, time and token.
template <class M> const JsonRecord<M>& strictEnvelopeTable()
{
    using T = JsonRecord<M>;
    static const T t {
        T::required("code", &M::code),
        T::required("data", &M::data),
        T::custom(
            "exdata",
            [](const jsonrecord::Json& value, M&, bool present) {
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
