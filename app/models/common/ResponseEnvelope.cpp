#include "models/common/ResponseEnvelope.h"

namespace {
QString textOf(const nlohmann::ordered_json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_string())
        return {};
    return QString::fromStdString(it->get<std::string>());
}

std::optional<qint64> integerOf(const nlohmann::ordered_json& object, const char* key)
{
    const auto it = object.find(key);
    if (it == object.end() || !it->is_number_integer())
        return std::nullopt;
    return it->get<qint64>();
}
} // namespace

std::optional<ResponseEnvelope> ResponseEnvelope::read(const std::optional<nlohmann::ordered_json>& reply)
{
    if (!reply || !reply->is_object())
        return std::nullopt;
    const nlohmann::ordered_json& object = *reply;
    ResponseEnvelope envelope;
    if (const auto code = integerOf(object, "code")) {
        envelope.code = *code;
        envelope.hasCode = true;
    }
    if (const auto it = object.find("data"); it != object.end())
        envelope.data = *it;
    if (const auto it = object.find("exdata"); it != object.end())
        envelope.exdata = *it;
    envelope.message = textOf(object, "message");
    envelope.time = integerOf(object, "time").value_or(0);
    envelope.token = textOf(object, "token");
    return envelope;
}
