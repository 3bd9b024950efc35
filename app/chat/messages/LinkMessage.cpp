/*
 * Reads and writes link messages through a table of optional keys, and tries to extract one from a
 * chat element's data.
 */
#include "chat/messages/LinkMessage.h"

#include "chat/messages/CustomMessageJson.h"
#include "models/common/JsonRecord.h"

using Json = nlohmann::ordered_json;

namespace {
const JsonRecord<LinkMessage>& linkMessageTable()
{
    using T = JsonRecord<LinkMessage>;
    // With no required key, "{}" is accepted and gives a record of three empty optionals, so users
    // of the record must check each field.
    static const T t { T::maybe("link", &LinkMessage::link), T::maybe("text", &LinkMessage::text),
        T::maybe("businessID", &LinkMessage::businessID) };
    return t;
}
} // namespace

LinkMessage LinkMessage::fromJSON(const Json& json) { return linkMessageTable().read(json); }
Json LinkMessage::toJson() const { return linkMessageTable().write(*this); }

std::optional<LinkMessage> getLinkMessage(const std::optional<kolvane::chat::ChatCustomElem>& elem)
{
    if (!elem)
        return std::nullopt;
    return CustomMessageJson::parseRecord<LinkMessage>(elem->data);
}
