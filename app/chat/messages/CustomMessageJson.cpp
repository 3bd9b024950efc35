/*
 * Turns peer text into JSON, refusing empty or oversized text before the parser runs.
 */
#include "chat/messages/CustomMessageJson.h"

#include "platform/json/JsonText.h"

std::optional<nlohmann::ordered_json> CustomMessageJson::parse(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    const QByteArray utf8 = text.toUtf8();
    // The limit counts UTF-8 bytes, not characters: 30,000 Chinese characters take 90,000 bytes
    // and are refused.
    if (utf8.size() > MaxBytes)
        return std::nullopt;
    return JsonText::read(utf8, MaxDepth);
}

std::optional<nlohmann::ordered_json> CustomMessageJson::parseObject(const QString& text)
{
    auto parsed = parse(text);
    if (!parsed || !parsed->is_object())
        return std::nullopt;
    return parsed;
}
