#include "models/user/MyUserInfoModel.h"

#include "models/common/JsonFields.h"
#include "models/common/StrictEnvelope.h"

using Json = nlohmann::ordered_json;

MyUserInfoModel MyUserInfoModel::fromJson(const Json& json)
{
    const StrictEnvelope envelope = StrictEnvelope::read(json);
    const Json& data = JsonFields::require(json, "data");
    if (!data.is_object())
        throw JsonReadError("\"data\" is not an object");
    MyUserInfoModel m;
    m.code = envelope.code;
    m.data = MyUserInfoData::fromJson(data);
    m.message = envelope.message;
    m.time = envelope.time;
    m.token = envelope.token;
    return m;
}

Json MyUserInfoModel::toJson() const { return StrictEnvelope{code, message, time, token}.toJson(data.toJson()); }
