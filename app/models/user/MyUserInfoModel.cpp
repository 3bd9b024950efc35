/*
 * Reads and writes the profile reply through the shared envelope table, so its keys are not listed
 * here.
 */
#include "models/user/MyUserInfoModel.h"

#include "models/common/StrictEnvelope.h"

using Json = nlohmann::ordered_json;

MyUserInfoModel MyUserInfoModel::fromJson(const Json& json)
{
    return strictEnvelopeTable<MyUserInfoModel>().read(json);
}

Json MyUserInfoModel::toJson() const { return strictEnvelopeTable<MyUserInfoModel>().write(*this); }
