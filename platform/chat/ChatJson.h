/*
 * Converts chat records to ordered JSON and back from a single field list per record. The macro at
 * the end gives a record `toJson` and `fromJson`, which call `toValue` and `fromValue`. These
 * choose a branch by type at compile time; for a record they pass a Writer or Reader to `fields`,
 * which calls it for each key, and so nested records and lists recurse. A wrong type throws and
 * abandons the whole read.
 */
#pragma once

#include "platform/chat/ChatJsonError.h"
#include "platform/json/JsonText.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <nlohmann/json.hpp>

#include <optional>
#include <type_traits>

namespace kolvane::chat {

using ordered_json = nlohmann::ordered_json;

// A record lists its fields once, in wire order, in `fields(self, visitor)`; reading
// and writing are derived from that list so that the two can never disagree.
template <class T>
concept ChatRecordType = requires { typename T::ChatRecordTag; };

// Only Writer and Reader unwrap an optional, so it works as a record's field but not as a list
// item, which fails to compile.
template <class T>
struct IsOptional : std::false_type { };
template <class T>
struct IsOptional<std::optional<T>> : std::true_type { };

// QStringList is tested beside this trait because in Qt 5 it is a class of its own, not an alias
// of QList<QString>.
template <class T>
struct IsList : std::false_type { };
template <class T>
struct IsList<QList<T>> : std::true_type { };

class ChatJson {
public:
    template <class T>
    static ordered_json toValue(const T& v)
    {
        if constexpr (std::is_same_v<T, QString>) {
            return v.toStdString();
        } else if constexpr (std::is_same_v<T, bool> || std::is_integral_v<T> || std::is_floating_point_v<T>) {
            return v;
        } else if constexpr (std::is_same_v<T, ordered_json>) {
            return v;
        } else if constexpr (std::is_same_v<T, QStringList> || IsList<T>::value) {
            // Made an array at once, so that an empty list becomes [] and not null.
            ordered_json array = ordered_json::array();
            for (const auto& item : v)
                array.push_back(toValue(item));
            return array;
        } else {
            static_assert(ChatRecordType<T>, "not a chat JSON value");
            ordered_json object = ordered_json::object();
            Writer w { object };
            T::fields(v, w);
            return object;
        }
    }

    // `key` serves only the error text; items of a list report the key of the list.
    template <class T>
    static T fromValue(const ordered_json& j, const char* key)
    {
        if constexpr (std::is_same_v<T, QString>) {
            if (!j.is_string())
                fail(key, "text");
            return QString::fromStdString(j.get<std::string>());
        } else if constexpr (std::is_same_v<T, bool>) {
            // Must come before the integer branch, since std::is_integral is true for bool as
            // well.
            if (!j.is_boolean())
                fail(key, "boolean");
            return j.get<bool>();
        } else if constexpr (std::is_integral_v<T>) {
            // Through the range check: the parser's own conversion wraps.
            const std::optional<T> value = JsonText::integer<T>(j);
            // For an int field, 3000000000 is above 2147483647 and is refused here; wrapped, it
            // would have become -1294967296.
            if (!value)
                fail(key, "integer in range");
            return *value;
        } else if constexpr (std::is_floating_point_v<T>) {
            // Whole numbers pass too, so 12 is accepted for a double.
            if (!j.is_number())
                fail(key, "number");
            return j.get<T>();
        } else if constexpr (std::is_same_v<T, ordered_json>) {
            return j;
        } else if constexpr (std::is_same_v<T, QStringList> || IsList<T>::value) {
            if (!j.is_array())
                fail(key, "array");
            T list;
            // One bad item throws, so no shortened list is ever returned.
            for (const auto& item : j)
                list.append(fromValue<typename T::value_type>(item, key));
            return list;
        } else {
            static_assert(ChatRecordType<T>, "not a chat JSON value");
            if (!j.is_object())
                fail(key, "object");
            // Starts from the member defaults, which remain wherever Reader finds no value.
            T record {};
            Reader r { j };
            T::fields(record, r);
            return record;
        }
    }

    [[noreturn]] static void fail(const char* key, const char* expected)
    {
        throw ChatJsonError(std::string("chat record key \"") + key + "\" is not " + expected);
    }

private:
    struct Writer {
        ordered_json& out;
        template <class T>
        void operator()(const char* key, const T& v)
        {
            if constexpr (IsOptional<T>::value) {
                // An unset optional leaves its key out, and reading the absent key gives an unset
                // optional again.
                if (v)
                    out[key] = toValue(*v);
            } else {
                out[key] = toValue(v);
            }
        }
    };
    struct Reader {
        const ordered_json& in;
        template <class T>
        void operator()(const char* key, T& v)
        {
            const auto it = in.find(key);
            // Only listed keys are looked up, so unknown ones in the input are ignored.
            if (it == in.end() || it->is_null())
                return;
            if constexpr (IsOptional<T>::value)
                v = fromValue<typename T::value_type>(*it, key);
            else
                v = fromValue<T>(*it, key);
        }
    };
};

} // namespace kolvane::chat

// Gives a record its JSON form and value equality; the record supplies `fields`.
#define KOLVANE_CHAT_RECORD(Type)                                                                                      \
    using ChatRecordTag = void;                                                                                        \
    static Type fromJson(const ::kolvane::chat::ordered_json& j) { return ::kolvane::chat::ChatJson::fromValue<Type>(j, #Type); } \
    ::kolvane::chat::ordered_json toJson() const { return ::kolvane::chat::ChatJson::toValue(*this); }              \
    bool operator==(const Type&) const = default;
