#pragma once

#include "models/common/JsonRecord.h"

// The envelope of an order reply around the record M that carries it: "code",
// "data" (of M's data kind), "exdata", "message", "time" and "token", in that
// order. "exdata" may be absent or null and nothing else; it is written as
// null. M has the members code, data, message, time and token.
template <class M> const JsonRecord<M>& orderReplyTable()
{
    using T = JsonRecord<M>;
    static const T t { T::required("code", &M::code), T::required("data", &M::data),
        T::custom(
            "exdata",
            [](const jsonrecord::Json& value, M&, bool) {
                if (!value.is_null())
                    throw JsonReadError("\"exdata\" is not null");
            },
            [](const M&) { return jsonrecord::Json(nullptr); }),
        T::required("message", &M::message), T::required("time", &M::time), T::required("token", &M::token) };
    return t;
}
