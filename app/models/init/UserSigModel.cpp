#include "models/init/UserSigModel.h"

#include "models/common/JsonFields.h"

UserSigModel UserSigModel::fromJson(const nlohmann::ordered_json& json)
{
    UserSigModel m;
    m.code = JsonFields::requireInteger(json, "code");
    m.data = UserSigData::fromJson(JsonFields::require(json, "data"));
    if (!JsonFields::require(json, "exdata").is_null())
        throw JsonReadError("\"exdata\" is not null");
    m.message = JsonFields::requireText(json, "message");
    m.time = JsonFields::requireInteger(json, "time");
    m.token = JsonFields::requireText(json, "token");
    return m;
}

nlohmann::ordered_json UserSigModel::toJson() const
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["code"] = code;
    j["data"] = data.toJson();
    j["exdata"] = nullptr;
    j["message"] = message.toStdString();
    j["time"] = time;
    j["token"] = token.toStdString();
    return j;
}
