/*
 * Reads one order row from JSON and writes it back, both through one table of entries. Most
 * entries are plain required keys; the two prices and the vote bring their own read and write
 * functions, because their JSON form differs from the member's type. Reading and writing are not
 * mirror images: a price comes in as text and goes out as a number, so the output of toJson is not
 * input for fromJson.
 */
#include "models/order/ManageOrderData.h"

#include "models/common/JsonRecord.h"

using Json = nlohmann::ordered_json;

namespace {
using ManageOrderDataRecord = JsonRecord<ManageOrderData>;

// A price the platform sends as text: the text is required, but one that does
// not read as a number counts as 0 rather than spoiling the whole order.
ManageOrderDataRecord::Field priceFromText(const char* key, double ManageOrderData::*member)
{
    // The text "12.5" is stored as 12.5 and written as the number 12.5, while "abc" is stored as
    // 0; a JSON number or null fails the read. The reader holds its own copy of the key, because
    // it lives on in the table after this call has returned.
    return ManageOrderDataRecord::custom(
        key,
        [key = std::string(key), member](const Json& value, ManageOrderData& r, bool) {
            if (!value.is_string())
                jsonrecord::fail(key, "a text");
            // An unreadable text and a real price of 0 both end as 0.0, and the record keeps no
            // trace of which it was.
            r.*member = jsonrecord::realFromText(value).value_or(0.0);
        },
        [member](const ManageOrderData& r) { return Json(r.*member); });
}

const ManageOrderDataRecord& manageOrderDataTable()
{
    using R = ManageOrderData;
    static const ManageOrderDataRecord t {
        ManageOrderDataRecord::required("begin_time", &R::beginTime),
        ManageOrderDataRecord::required("buyer_avatar_url", &R::buyerAvatarUrl),
        ManageOrderDataRecord::required("buyer_id", &R::buyerId),
        ManageOrderDataRecord::required("buyer_name", &R::buyerName),
        ManageOrderDataRecord::required("buyer_phase_guide", &R::buyerPhaseGuide),
        ManageOrderDataRecord::required("buyer_phase_sort", &R::buyerPhaseSort),
        ManageOrderDataRecord::required("comment_content", &R::commentContent),
        ManageOrderDataRecord::required("cover_url", &R::coverUrl),
        ManageOrderDataRecord::required("end_time", &R::endTime),
        ManageOrderDataRecord::required("goods_id", &R::goodsId),
        ManageOrderDataRecord::required("goods_title", &R::goodsTitle),
        ManageOrderDataRecord::required("goods_type_id", &R::goodsTypeId),
        ManageOrderDataRecord::required("goods_type_pid", &R::goodsTypePid),
        ManageOrderDataRecord::required("type_name", &R::typeName),
        ManageOrderDataRecord::required("id", &R::id),
        ManageOrderDataRecord::required("location_name", &R::locationName),
        ManageOrderDataRecord::required("seller_avatar_url", &R::sellerAvatarUrl),
        ManageOrderDataRecord::required("seller_id", &R::sellerId),
        ManageOrderDataRecord::required("seller_name", &R::sellerName),
        ManageOrderDataRecord::required("seller_phase_guide", &R::sellerPhaseGuide),
        ManageOrderDataRecord::required("seller_phase_sort", &R::sellerPhaseSort),
        ManageOrderDataRecord::required("theme", &R::theme),
        priceFromText("total_price", &R::totalPrice),
        ManageOrderDataRecord::required("txim_group_id", &R::tximGroupId),
        ManageOrderDataRecord::required("cancel_asker_id", &R::cancelAskerId),
        ManageOrderDataRecord::required("status", &R::status),
        priceFromText("refund", &R::refund),
        ManageOrderDataRecord::custom(
            "vote_info",
            [](const Json& value, R& r, bool) {
                // Null means no vote and clears the optional. An object goes to
                // VoteInfo::fromJson, whose errors pass through and fail the order; a list, number
                // or text fails here. Writing turns an empty optional back into null.
                if (value.is_null())
                    r.voteInfo.reset();
                else if (value.is_object())
                    r.voteInfo = VoteInfo::fromJson(value);
                else
                    jsonrecord::fail("vote_info", "an object");
            },
            [](const R& r) { return r.voteInfo ? r.voteInfo->toJson() : Json(nullptr); }),
        ManageOrderDataRecord::required("is_clearing", &R::isClearing),
        ManageOrderDataRecord::required("time_after_close", &R::timeAfterClose),
        ManageOrderDataRecord::required("updatetime", &R::updatetime),
    };
    return t;
}
} // namespace

ManageOrderData ManageOrderData::fromJson(const Json& json) { return manageOrderDataTable().read(json); }

Json ManageOrderData::toJson() const { return manageOrderDataTable().write(*this); }
