#pragma once

#include "app_export.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

// The one way JSON text from outside (server replies, chat frames, peers'
// messages, stored records) becomes a value. Text nested deeper than a limit
// is refused like malformed text: the parser itself copes with any depth, but
// copying, comparing or printing a value recurses once per level, and a reply
// of a few kilobytes nested thousands deep would overflow the stack there.
class APP_EXPORT JsonText {
public:
    static constexpr int MaxDepth = 256;

    // True when no array or object, counted outside strings, lies more than
    // `limit` levels deep. Linear in the text, stops at the first level too deep.
    static bool withinDepth(std::string_view text, int limit = MaxDepth);

    // The value, or nothing for malformed or too deeply nested text. Never
    // throws, so no parser message quoting the text can reach a log.
    template <class Json = nlohmann::ordered_json>
    static std::optional<Json> read(std::string_view text, int maxDepth = MaxDepth)
    {
        if (!withinDepth(text, maxDepth))
            return std::nullopt;
        Json parsed = Json::parse(text.begin(), text.end(), nullptr, false);
        if (parsed.is_discarded())
            return std::nullopt;
        return parsed;
    }
    template <class Json = nlohmann::ordered_json>
    static std::optional<Json> read(const QByteArray& text, int maxDepth = MaxDepth)
    {
        return read<Json>(std::string_view(text.constData(), static_cast<size_t>(text.size())), maxDepth);
    }
    template <class Json = nlohmann::ordered_json>
    static std::optional<Json> read(const QString& text, int maxDepth = MaxDepth)
    {
        return read<Json>(text.toUtf8(), maxDepth);
    }

    // The integer `value` holds when it is one and fits T; nothing for any
    // other value, a real (1.0 included) or an integer out of T's range, which
    // the parser's own conversion would wrap (2^63 read as a qint64 turns
    // negative, 2^32 read as an int turns 0).
    template <std::integral T, class Json>
    requires(!std::same_as<T, bool>) static std::optional<T> integer(const Json& value)
    {
        if (value.is_number_unsigned()) {
            const auto u = value.template get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                return std::nullopt;
            return static_cast<T>(u);
        }
        if (!value.is_number_integer())
            return std::nullopt;
        const auto i = value.template get<std::int64_t>();
        if constexpr (std::is_unsigned_v<T>) {
            if (i < 0 || static_cast<std::uint64_t>(i) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                return std::nullopt;
        } else {
            if (i < static_cast<std::int64_t>(std::numeric_limits<T>::min())
                || i > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
                return std::nullopt;
        }
        return static_cast<T>(i);
    }
};
