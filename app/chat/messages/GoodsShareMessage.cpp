/*
 * Converts a goods card between JSON and the struct, with one static table describing the keys for
 * both directions. When a chat element is given, its data must first pass as a JSON object within
 * the size and depth limits.
 */
#include "chat/messages/GoodsShareMessage.h"

#include "chat/messages/CustomMessageJson.h"
#include "models/common/JsonRecord.h"

using Json = nlohmann::ordered_json;

namespace {
const JsonRecord<GoodsShareMessage>& goodsShareMessageTable()
{
    using T = JsonRecord<GoodsShareMessage>;
    // One missing key makes the read throw, which parseRecord turns into an empty result; a card
    // without "price_with_unit" thus moves on to the next test in recognizeCustomMessage.
    static const T t { T::required("title", &GoodsShareMessage::title),
        T::required("cover_url", &GoodsShareMessage::coverUrl),
        T::required("price_with_unit", &GoodsShareMessage::priceWithUnit),
        T::required("goods_id", &GoodsShareMessage::goodsId) };
    return t;
}
} // namespace

GoodsShareMessage GoodsShareMessage::fromJSON(const Json& json) { return goodsShareMessageTable().read(json); }
Json GoodsShareMessage::toJson() const { return goodsShareMessageTable().write(*this); }

std::optional<GoodsShareMessage> GoodsShareMessage::of(const std::optional<kolvane::chat::ChatCustomElem>& elem)
{
    if (!elem)
        return std::nullopt;
    return CustomMessageJson::parseRecord<GoodsShareMessage>(elem->data);
}
