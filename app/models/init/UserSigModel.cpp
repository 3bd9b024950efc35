/*
 * Reads and writes the signature reply through strictEnvelopeTable with its default exdata rule,
 * where ContentReply names AbsentOrNull.
 */
#include "models/init/UserSigModel.h"

#include "models/common/StrictEnvelope.h"

UserSigModel UserSigModel::fromJson(const nlohmann::ordered_json& json)
{
    return strictEnvelopeTable<UserSigModel>().read(json);
}

nlohmann::ordered_json UserSigModel::toJson() const { return strictEnvelopeTable<UserSigModel>().write(*this); }
