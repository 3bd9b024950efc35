#pragma once

#include "models/common/JsonRecord.h"

// The "exdata" of a reply envelope read by a record table: the key must be
// there and null, and it is written back as null.
template <class R> typename JsonRecord<R>::Field nullExdataField()
{
    return JsonRecord<R>::custom(
        "exdata",
        [](const jsonrecord::Json& value, R&, bool present) {
            if (!present || !value.is_null())
                throw JsonReadError("\"exdata\" is missing or not null");
        },
        [](const R&) { return jsonrecord::Json(nullptr); });
}
