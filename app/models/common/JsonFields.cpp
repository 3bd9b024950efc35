/*
 * Reads single JSON fields outside a record table and converts between JSON and text. The strict
 * readers go through require and throw JsonReadError; the lenient ones look the key up themselves
 * and fall back to a default. Integers in both go through the record tables' reader, so the
 * accepted range is the same.
 */
#include "models/common/JsonFields.h"

#include "models/common/JsonRecord.h"
#include "platform/json/JsonText.h"

#include <cmath>

using Json = JsonFields::Json;

namespace {
// Never returns, so callers may use the iterator or optional right after their check.
[[noreturn]] void fail(const char* key, const char* wanted)
{
    throw JsonReadError(std::string("\"") + key + "\" is missing or not " + wanted);
}
} // namespace

// The reference points into object, so it must not outlive it. A null value counts as present
// here; the typed callers then refuse it by kind.
const Json& JsonFields::require(const Json& object, const char* key)
{
    if (!object.is_object())
        throw JsonReadError("not an object");
    const auto it = object.find(key);
    if (it == object.end())
        fail(key, "present");
    return *it;
}

QString JsonFields::requireText(const Json& object, const char* key)
{
    const Json& v = require(object, key);
    if (!v.is_string())
        fail(key, "a text");
    return QString::fromStdString(v.get<std::string>());
}

qint64 JsonFields::requireInteger(const Json& object, const char* key)
{
    const std::optional<qint64> v = jsonrecord::Value<qint64>::read(require(object, key));
    if (!v)
        fail(key, "an integer");
    return *v;
}

bool JsonFields::requireBool(const Json& object, const char* key)
{
    const Json& v = require(object, key);
    if (!v.is_boolean())
        fail(key, "a truth value");
    return v.get<bool>();
}

QString JsonFields::text(const Json& object, const char* key)
{
    if (!object.is_object())
        return {};
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

qint64 JsonFields::integer(const Json& object, const char* key)
{
    if (!object.is_object())
        return 0;
    const auto it = object.find(key);
    // A missing key, a wrong kind and a real 0 look the same to the caller; use requireInteger
    // where that matters.
    return it != object.end() ? jsonrecord::Value<qint64>::read(*it).value_or(0) : 0;
}

bool JsonFields::boolean(const Json& object, const char* key)
{
    if (!object.is_object())
        return false;
    const auto it = object.find(key);
    return it != object.end() && it->is_boolean() && it->get<bool>();
}

double JsonFields::lenientReal(const Json& object, const char* key)
{
    if (!object.is_object())
        return 0.0;
    const auto it = object.find(key);
    if (it == object.end())
        return 0.0;
    if (it->is_number())
        return it->get<double>();
    if (it->is_string()) {
        bool ok = false;
        // " 12.5 " gives 12.5, while "12 px" gives 0.0. The finite check also turns a text such as
        // "inf" into 0.0.
        const double value = QString::fromStdString(it->get<std::string>()).trimmed().toDouble(&ok);
        return ok && std::isfinite(value) ? value : 0.0;
    }
    return 0.0;
}

Json JsonFields::fromText(const QString& text)
{
    const std::string utf8 = text.toStdString();
    // Checked before parsing, so text nested too deep never becomes a value.
    if (!JsonText::withinDepth(utf8))
        throw JsonReadError("nested too deep");
    try {
        return Json::parse(utf8);
    } catch (const Json::parse_error& e) {
        // Only the position: the parser's own message quotes the text it last
        // read, which may be part of a secret.
        throw JsonReadError("not JSON (at byte " + std::to_string(e.byte) + ")");
    } catch (const Json::exception&) {
        throw JsonReadError("not JSON");
    }
}

// Compact, with keys in insertion order. dump throws nlohmann's own type_error, not JsonReadError,
// if a string is not valid UTF-8.
QString JsonFields::toText(const Json& value) { return QString::fromStdString(value.dump()); }
