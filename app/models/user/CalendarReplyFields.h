#pragma once

#include "models/common/CalendarTime.h"
#include "models/common/JsonRecord.h"

#include <optional>

// The envelope keys the calendar replies share, for their record tables:
// "exdata" must be present and null, and the single-schedule reply's "token"
// may be null where the others must carry text.
namespace calendarreply {

template <class R> typename JsonRecord<R>::Field nullExdata()
{
    return JsonRecord<R>::custom(
        "exdata",
        [](const jsonrecord::Json& value, R&, bool present) {
            if (!present || !value.is_null())
                throw JsonReadError("\"exdata\" is missing or not null");
        },
        [](const R&) { return jsonrecord::Json(nullptr); });
}

template <class R> typename JsonRecord<R>::Field nullableText(const char* key, std::optional<QString> R::*member)
{
    return JsonRecord<R>::custom(
        key,
        [key = std::string(key), member](const jsonrecord::Json& value, R& r, bool present) {
            if (!present)
                jsonrecord::fail(key, "present");
            if (value.is_null()) {
                r.*member = std::nullopt;
                return;
            }
            if (!value.is_string())
                jsonrecord::fail(key, "a text or null");
            r.*member = QString::fromStdString(value.get<std::string>());
        },
        [member](const R& r) {
            const std::optional<QString>& v = r.*member;
            return v ? jsonrecord::Json(v->toStdString()) : jsonrecord::Json(nullptr);
        });
}

// A time in whole seconds since the epoch: a required integer that must name
// a date, since the calendar turns it into one (a value past the range would
// overflow into some other day).
template <class R> typename JsonRecord<R>::Field epochSeconds(const char* key, qint64 R::*member)
{
    const typename JsonRecord<R>::Field integer = JsonRecord<R>::required(key, member);
    return { integer.key,
        [read = integer.read, key = std::string(key), member](const jsonrecord::Json& o, R& r) {
            read(o, r);
            if (!CalendarTime::isDate(r.*member))
                jsonrecord::fail(key, "a time with a date");
        },
        integer.write };
}

} // namespace calendarreply
