#include "models/init/UserSigModel.h"

#include "models/common/JsonFields.h"
#include "models/common/StrictEnvelope.h"

UserSigModel UserSigModel::fromJson(const nlohmann::ordered_json& json)
{
    const StrictEnvelope envelope = StrictEnvelope::read(json);
    UserSigModel m;
    m.code = envelope.code;
    m.data = UserSigData::fromJson(JsonFields::require(json, "data"));
    m.message = envelope.message;
    m.time = envelope.time;
    m.token = envelope.token;
    return m;
}

nlohmann::ordered_json UserSigModel::toJson() const
{
    return StrictEnvelope{code, message, time, token}.toJson(data.toJson());
}
