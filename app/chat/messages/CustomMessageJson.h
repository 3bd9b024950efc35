#pragma once

#include "app_export.h"
#include "models/common/JsonReadError.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// Reads the JSON a chat peer put into a custom message. Peers are not trusted:
// text over 64 KiB or nested deeper than 32 levels is not read at all, so a
// hostile message costs no more than a normal one to render.
class APP_EXPORT CustomMessageJson {
public:
    static constexpr qsizetype MaxBytes = 64 * 1024;
    static constexpr int MaxDepth = 32;

    // Any JSON value; nothing for empty, oversized, too deep or malformed text.
    static std::optional<nlohmann::ordered_json> parse(const QString& text);
    // The same, only when the value is an object.
    static std::optional<nlohmann::ordered_json> parseObject(const QString& text);
    // The record a peer's object text holds; nothing when the text is no such
    // record (`Record::fromJSON` throws JsonReadError on any format error).
    template <class Record> static std::optional<Record> parseRecord(const QString& text)
    {
        const std::optional<nlohmann::ordered_json> json = parseObject(text);
        if (!json)
            return std::nullopt;
        try {
            return Record::fromJSON(*json);
        } catch (const JsonReadError&) {
            return std::nullopt;
        }
    }
};
