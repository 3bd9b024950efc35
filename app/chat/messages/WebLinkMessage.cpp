/*
 * Reads and writes web-link messages with two key tables, one for the message and one for the
 * labelled link nested in it. The lookup from a chat element uses the same guarded parsing as the
 * other custom messages but takes the extension as its input.
 */
#include "chat/messages/WebLinkMessage.h"

#include "chat/messages/CustomMessageJson.h"
#include "models/common/JsonRecord.h"

using Json = nlohmann::ordered_json;

namespace {
const JsonRecord<WebLinkMessage::Hyperlink>& hyperlinkTable()
{
    using T = JsonRecord<WebLinkMessage::Hyperlink>;
    static const T t { T::maybe("key", &WebLinkMessage::Hyperlink::key),
        T::maybe("value", &WebLinkMessage::Hyperlink::value) };
    return t;
}

const JsonRecord<WebLinkMessage>& webLinkMessageTable()
{
    using T = JsonRecord<WebLinkMessage>;
    // All three keys may be absent, so an extension of "{}" still yields a message, with nothing
    // in it to show.
    static const T t { T::maybe("title", &WebLinkMessage::title), T::maybe("description", &WebLinkMessage::description),
        T::maybe("hyperlinks_text", &WebLinkMessage::hyperlinksText) };
    return t;
}
} // namespace

WebLinkMessage::Hyperlink WebLinkMessage::Hyperlink::fromJson(const Json& json) { return hyperlinkTable().read(json); }
Json WebLinkMessage::Hyperlink::toJson() const { return hyperlinkTable().write(*this); }
WebLinkMessage WebLinkMessage::fromJSON(const Json& json) { return webLinkMessageTable().read(json); }
Json WebLinkMessage::toJson() const { return webLinkMessageTable().write(*this); }

std::optional<WebLinkMessage> getWebLinkMessage(const std::optional<kolvane::chat::ChatCustomElem>& elem)
{
    if (!elem)
        return std::nullopt;
    // An empty extension gives no message, because the parser refuses empty text.
    return CustomMessageJson::parseRecord<WebLinkMessage>(elem->extension);
}
