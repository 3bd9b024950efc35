/*
 * Reads and writes the card of a shared hole through a single key table, and extracts such a card
 * from a chat element's data if it holds one.
 */
#include "chat/messages/HoleShareMessage.h"

#include "chat/messages/CustomMessageJson.h"
#include "models/common/JsonRecord.h"

using Json = nlohmann::ordered_json;

namespace {
const JsonRecord<HoleShareMessage>& holeShareMessageTable()
{
    using T = JsonRecord<HoleShareMessage>;
    // "title" and "cover_url" also occur in the post and goods cards, so the required "hole_id" is
    // what tells this card apart.
    static const T t { T::required("title", &HoleShareMessage::title),
        T::required("cover_url", &HoleShareMessage::coverUrl), T::required("hole_id", &HoleShareMessage::holeId) };
    return t;
}
} // namespace

HoleShareMessage HoleShareMessage::fromJSON(const Json& json) { return holeShareMessageTable().read(json); }
Json HoleShareMessage::toJson() const { return holeShareMessageTable().write(*this); }

std::optional<HoleShareMessage> HoleShareMessage::of(const std::optional<kolvane::chat::ChatCustomElem>& elem)
{
    if (!elem)
        return std::nullopt;
    return CustomMessageJson::parseRecord<HoleShareMessage>(elem->data);
}
