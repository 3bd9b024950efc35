#pragma once

#include "app_export.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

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
};
