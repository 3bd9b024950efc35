/*
 * Parses message text into JSON within a size and a nesting limit. parse() checks both on the
 * UTF-8 bytes before it builds the tree. parseObject() accepts only an object, so [1] gives
 * nothing.
 */
#include "utils/tximUtils/custom_message/CustomMessageJson.h"

namespace {
// The deepest nesting of arrays and objects, counted outside strings; stops
// counting once past the limit.
bool withinDepth(const QByteArray& text, int limit)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // With a limit of 2, [[1]] passes and [[[1]]] fails at its third bracket.
            if (++depth > limit)
                return false;
        } else if (c == ']' || c == '}') {
            // Bracket kinds are not matched here; the parser refuses a wrong pair.
            --depth;
        }
    }
    return true;
}
} // namespace

std::optional<nlohmann::ordered_json> CustomMessageJson::parse(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QByteArray utf8 = text.toUtf8();
    if (utf8.size() > MaxBytes || !withinDepth(utf8, MaxDepth))
        return std::nullopt;
    // The last argument turns exceptions off, so bad input comes back as a discarded value.
    auto parsed = nlohmann::ordered_json::parse(utf8.constData(), utf8.constData() + utf8.size(), nullptr, false);
    if (parsed.is_discarded())
        return std::nullopt;
    return parsed;
}

std::optional<nlohmann::ordered_json> CustomMessageJson::parseObject(const QString& text)
{
    auto parsed = parse(text);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    return parsed;
}
