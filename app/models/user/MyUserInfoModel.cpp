#include "models/user/MyUserInfoModel.h"

#include "models/common/JsonFields.h"

using Json = nlohmann::ordered_json;

MyUserInfoModel MyUserInfoModel::fromJson(const Json& json)
{
    MyUserInfoModel m;
    m.code = JsonFields::requireInteger(json, "code");
    const Json& data = JsonFields::require(json, "data");
    if (!data.is_object())
        throw JsonReadError("\"data\" is not an object");
    m.data = MyUserInfoData::fromJson(data);
    if (!JsonFields::require(json, "exdata").is_null())
        throw JsonReadError("\"exdata\" is not null");
    m.message = JsonFields::requireText(json, "message");
    m.time = JsonFields::requireInteger(json, "time");
    m.token = JsonFields::requireText(json, "token");
    return m;
}

Json MyUserInfoModel::toJson() const
{
    Json j = Json::object();
    j["code"] = code;
    j["data"] = data.toJson();
    j["exdata"] = nullptr;
    j["message"] = message.toStdString();
    j["time"] = time;
    j["token"] = token.toStdString();
    return j;
}
