#include "models/init/UserSigData.h"

#include "models/common/JsonFields.h"

UserSigData UserSigData::fromJson(const nlohmann::ordered_json& json)
{
    UserSigData d;
    d.sig = JsonFields::requireText(json, "sig");
    d.appid = JsonFields::requireInteger(json, "appid");
    return d;
}

nlohmann::ordered_json UserSigData::toJson() const
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["sig"] = sig.toStdString();
    j["appid"] = appid;
    return j;
}
