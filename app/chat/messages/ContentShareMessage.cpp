/*
 * Converts a shared post's card between JSON and the struct through one field table. Reading and
 * writing both go through that table, so a key added there serves both directions. The
 * element-level entry point sends the data through the peer-text checks first and turns a format
 * error into an empty result.
 */
#include "chat/messages/ContentShareMessage.h"

#include "chat/messages/CustomMessageJson.h"
#include "models/common/JsonRecord.h"

using Json = nlohmann::ordered_json;

namespace {
const JsonRecord<ContentShareMessage>& contentShareMessageTable()
{
    using T = JsonRecord<ContentShareMessage>;
    // Built on the first call and reused afterwards; C++ guarantees that a local static is
    // initialized once even when threads race.
    static const T t { T::required("title", &ContentShareMessage::title),
        T::required("cover_url", &ContentShareMessage::coverUrl),
        T::required("content_id", &ContentShareMessage::contentId) };
    return t;
}
} // namespace

ContentShareMessage ContentShareMessage::fromJSON(const Json& json) { return contentShareMessageTable().read(json); }
Json ContentShareMessage::toJson() const { return contentShareMessageTable().write(*this); }

std::optional<ContentShareMessage> ContentShareMessage::of(const std::optional<kolvane::chat::ChatCustomElem>& elem)
{
    if (!elem)
        return std::nullopt;
    return CustomMessageJson::parseRecord<ContentShareMessage>(elem->data);
}
