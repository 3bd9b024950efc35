#pragma once

#include "models/common/JsonReadError.h"
#include "platform/json/JsonText.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <cmath>
#include <concepts>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

// A record describes its fields once, in one table, and that table both reads
// and writes it: a key cannot be read under one name and written under another,
// and the written order is the table's order.
//
//   static const JsonRecord<Chapters>& table()
//   {
//       static const JsonRecord<Chapters> t { JsonRecord<Chapters>::required("id", &Chapters::id),
//                                             JsonRecord<Chapters>::required("title", &Chapters::title) };
//       return t;
//   }
//   Chapters Chapters::fromJson(const Json& j) { return table().read(j); }
//   Json Chapters::toJson() const { return table().write(*this); }
//
// Kinds of field:
// - required: present, not null, of its kind; JsonReadError otherwise.
// - optional: missing or null takes the default; any other value must be of its kind.
// - lenient: anything that is not of its kind takes the default (never throws);
//   a real also accepts text holding a decimal number.
// - nullable: present, and either null (nothing) or of its kind; the member is
//   a std::optional and nothing is written back as null.
// - maybe: missing is nothing; when present (null included) it must be of its
//   kind; the member is a std::optional and nothing is written for it.
//
// Kinds of value: QString, bool (true/false only: 0/1 is not a truth value),
// std::optional of a kind (an "optional" field whose absence is kept: missing
// or null reads as nothing and nothing is written as null),
// integers (signed 64-bit range; a real such as 1.0 is not an integer), double
// (any number), nested records (with fromJson/toJson), QList of any of these,
// and JSON kept as it came (ordered_json).
namespace jsonrecord {

using Json = nlohmann::ordered_json;

[[noreturn]] inline void fail(const std::string& key, const char* wanted)
{
    throw JsonReadError("\"" + key + "\" is missing or not " + wanted);
}

template <class T> struct Value;

template <> struct Value<QString> {
    static constexpr const char* kind = "a text";
    static std::optional<QString> read(const Json& v)
    {
        if (!v.is_string())
            return std::nullopt;
        return QString::fromStdString(v.get<std::string>());
    }
    static Json write(const QString& v) { return v.toStdString(); }
};

template <> struct Value<bool> {
    static constexpr const char* kind = "a truth value";
    static std::optional<bool> read(const Json& v)
    {
        if (!v.is_boolean())
            return std::nullopt;
        return v.get<bool>();
    }
    static Json write(bool v) { return v; }
};

template <std::integral T>
requires(!std::same_as<T, bool>) struct Value<T> {
    static constexpr const char* kind = "an integer";
    static std::optional<T> read(const Json& v)
    {
        // An unsigned number above the signed 64-bit range would come back negative.
        return JsonText::integer<T>(v);
    }
    static Json write(T v) { return v; }
};

template <> struct Value<double> {
    static constexpr const char* kind = "a number";
    static std::optional<double> read(const Json& v)
    {
        if (!v.is_number())
            return std::nullopt;
        return v.get<double>();
    }
    static Json write(double v) { return v; }
};

template <> struct Value<Json> {
    static constexpr const char* kind = "present";
    static std::optional<Json> read(const Json& v) { return v; }
    static Json write(const Json& v) { return v; }
};

// A value that may be absent, as distinct from empty: null reads as nothing
// and nothing is written as null.
template <class T> struct Value<std::optional<T>> {
    static constexpr const char* kind = Value<T>::kind;
    static std::optional<std::optional<T>> read(const Json& v)
    {
        if (v.is_null())
            return std::optional<T>();
        std::optional<T> inner = Value<T>::read(v);
        if (!inner)
            return std::nullopt;
        return std::optional<std::optional<T>>(std::in_place, std::move(*inner));
    }
    static Json write(const std::optional<T>& v) { return v ? Value<T>::write(*v) : Json(nullptr); }
};

template <class R>
concept Record = requires(const R& r, const Json& j)
{
    {
        R::fromJson(j)
        } -> std::same_as<R>;
    {
        r.toJson()
        } -> std::convertible_to<Json>;
};

// A nested record must be an object and throws its own reading error.
template <Record R> struct Value<R> {
    static constexpr const char* kind = "an object";
    static std::optional<R> read(const Json& v)
    {
        if (!v.is_object())
            return std::nullopt;
        return R::fromJson(v);
    }
    static Json write(const R& v) { return v.toJson(); }
};

template <class T> struct Value<QList<T>> {
    static constexpr const char* kind = "a list of the right kind";
    static std::optional<QList<T>> read(const Json& v)
    {
        if (!v.is_array())
            return std::nullopt;
        QList<T> out;
        out.reserve(static_cast<qsizetype>(v.size()));
        for (const Json& item : v) {
            std::optional<T> element = Value<T>::read(item);
            if (!element)
                return std::nullopt;
            out.append(std::move(*element));
        }
        return out;
    }
    static Json write(const QList<T>& v)
    {
        Json out = Json::array();
        for (const T& item : v)
            out.push_back(Value<T>::write(item));
        return out;
    }
};

// Text holding a decimal number, as some prices arrive.
inline std::optional<double> realFromText(const Json& v)
{
    if (!v.is_string())
        return std::nullopt;
    bool ok = false;
    const double d = QString::fromStdString(v.get<std::string>()).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

} // namespace jsonrecord

template <class R> class JsonRecord {
public:
    using Json = jsonrecord::Json;

    struct Field {
        std::string key;
        std::function<void(const Json& object, R& record)> read;
        std::function<Json(const R& record)> write;
    };

    JsonRecord(std::initializer_list<Field> fields)
        : m_fields(fields)
    {
    }

    // Throws JsonReadError when the object does not fit the table.
    R read(const Json& object) const
    {
        if (!object.is_object())
            throw JsonReadError("not an object");
        R record {};
        for (const Field& f : m_fields)
            f.read(object, record);
        return record;
    }

    Json write(const R& record) const
    {
        Json out = Json::object();
        for (const Field& f : m_fields) {
            Json value = f.write(record);
            // A field that is not there stays out of the object.
            if (!value.is_discarded())
                out[f.key] = std::move(value);
        }
        return out;
    }

    const std::vector<Field>& fields() const { return m_fields; }

    template <class T> static Field required(const char* key, T R::*member)
    {
        return { key,
            [key = std::string(key), member](const Json& o, R& r) {
                const auto it = o.find(key);
                if (it == o.end() || it->is_null())
                    jsonrecord::fail(key, "present");
                std::optional<T> v = jsonrecord::Value<T>::read(*it);
                if (!v)
                    jsonrecord::fail(key, jsonrecord::Value<T>::kind);
                r.*member = std::move(*v);
            },
            writer(member) };
    }

    template <class T> static Field optional(const char* key, T R::*member, T fallback = T {})
    {
        return { key,
            [key = std::string(key), member, fallback](const Json& o, R& r) {
                const auto it = o.find(key);
                if (it == o.end() || it->is_null()) {
                    r.*member = fallback;
                    return;
                }
                std::optional<T> v = jsonrecord::Value<T>::read(*it);
                if (!v)
                    jsonrecord::fail(key, jsonrecord::Value<T>::kind);
                r.*member = std::move(*v);
            },
            writer(member) };
    }

    template <class T> static Field lenient(const char* key, T R::*member, T fallback = T {})
    {
        return { key,
            [key = std::string(key), member, fallback](const Json& o, R& r) {
                const auto it = o.find(key);
                std::optional<T> v;
                if (it != o.end()) {
                    if constexpr (std::same_as<T, double>) {
                        v = jsonrecord::Value<T>::read(*it);
                        if (!v)
                            v = jsonrecord::realFromText(*it);
                    } else {
                        try {
                            v = jsonrecord::Value<T>::read(*it);
                        } catch (const JsonReadError&) {
                            v.reset();
                        }
                    }
                }
                r.*member = v ? std::move(*v) : fallback;
            },
            writer(member) };
    }

    template <class T> static Field nullable(const char* key, std::optional<T> R::*member)
    {
        return { key,
            [key = std::string(key), member](const Json& o, R& r) {
                const auto it = o.find(key);
                if (it == o.end())
                    jsonrecord::fail(key, "present");
                if (it->is_null()) {
                    (r.*member).reset();
                    return;
                }
                std::optional<T> v = jsonrecord::Value<T>::read(*it);
                if (!v)
                    jsonrecord::fail(key, jsonrecord::Value<T>::kind);
                r.*member = std::move(*v);
            },
            [member](const R& r) { return r.*member ? jsonrecord::Value<T>::write(*(r.*member)) : Json(nullptr); } };
    }

    template <class T> static Field maybe(const char* key, std::optional<T> R::*member)
    {
        return { key,
            [key = std::string(key), member](const Json& o, R& r) {
                const auto it = o.find(key);
                if (it == o.end()) {
                    (r.*member).reset();
                    return;
                }
                std::optional<T> v = jsonrecord::Value<T>::read(*it);
                if (!v)
                    jsonrecord::fail(key, jsonrecord::Value<T>::kind);
                r.*member = std::move(*v);
            },
            [member](const R& r) {
                return r.*member ? jsonrecord::Value<T>::write(*(r.*member)) : Json(Json::value_t::discarded);
            } };
    }

    // For a field no table kind fits: the record's own reading and writing.
    static Field custom(const char* key, std::function<void(const Json& value, R& record, bool present)> read,
        std::function<Json(const R& record)> write)
    {
        return { key,
            [key = std::string(key), read = std::move(read)](const Json& o, R& r) {
                const auto it = o.find(key);
                static const Json null;
                read(it == o.end() ? null : *it, r, it != o.end());
            },
            std::move(write) };
    }

private:
    template <class T> static std::function<Json(const R&)> writer(T R::*member)
    {
        return [member](const R& r) { return jsonrecord::Value<T>::write(r.*member); };
    }

    std::vector<Field> m_fields;
};
