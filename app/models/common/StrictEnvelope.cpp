/*
 * Reads the envelope's fields one by one, throwing JsonReadError at the first misfit, and writes
 * them around a payload the caller supplies.
 */
#include "models/common/StrictEnvelope.h"

#include "models/common/JsonFields.h"

using Json = nlohmann::ordered_json;

StrictEnvelope StrictEnvelope::read(const Json& json)
{
    StrictEnvelope e;
    e.code = JsonFields::requireInteger(json, "code");
    // Presence check alone: "data" may be null and is not stored, so toJson needs it passed in.
    JsonFields::require(json, "data");
    if (!JsonFields::require(json, "exdata").is_null())
        throw JsonReadError("\"exdata\" is not null");
    e.message = JsonFields::requireText(json, "message");
    e.time = JsonFields::requireInteger(json, "time");
    e.token = JsonFields::requireText(json, "token");
    return e;
}

Json StrictEnvelope::toJson(const Json& data) const
{
    Json j = Json::object();
    j["code"] = code;
    j["data"] = data;
    j["exdata"] = nullptr;
    j["message"] = message.toStdString();
    j["time"] = time;
    j["token"] = token.toStdString();
    return j;
}
