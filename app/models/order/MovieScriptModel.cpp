/*
 * Reads and writes the script reply through one shared envelope table, so both directions agree on
 * its keys.
 */
#include "models/order/MovieScriptModel.h"

#include "models/common/StrictEnvelope.h"

MovieScriptModel MovieScriptModel::fromJson(const nlohmann::ordered_json& json)
{
    return strictEnvelopeTable<MovieScriptModel>().read(json);
}

nlohmann::ordered_json MovieScriptModel::toJson() const { return strictEnvelopeTable<MovieScriptModel>().write(*this); }
