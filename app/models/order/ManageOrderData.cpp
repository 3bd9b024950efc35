#include "models/order/ManageOrderData.h"

#include "models/common/JsonRecord.h"

using Json = nlohmann::ordered_json;

namespace {
using T = JsonRecord<ManageOrderData>;

// A price the platform sends as text: the text is required, but one that does
// not read as a number counts as 0 rather than spoiling the whole order.
T::Field priceFromText(const char* key, double ManageOrderData::*member)
{
    return T::custom(
        key,
        [key = std::string(key), member](const Json& value, ManageOrderData& r, bool) {
            if (!value.is_string())
                jsonrecord::fail(key, "a text");
            r.*member = jsonrecord::realFromText(value).value_or(0.0);
        },
        [member](const ManageOrderData& r) { return Json(r.*member); });
}

const T& table()
{
    using R = ManageOrderData;
    static const T t {
        T::required("begin_time", &R::beginTime),
        T::required("buyer_avatar_url", &R::buyerAvatarUrl),
        T::required("buyer_id", &R::buyerId),
        T::required("buyer_name", &R::buyerName),
        T::required("buyer_phase_guide", &R::buyerPhaseGuide),
        T::required("buyer_phase_sort", &R::buyerPhaseSort),
        T::required("comment_content", &R::commentContent),
        T::required("cover_url", &R::coverUrl),
        T::required("end_time", &R::endTime),
        T::required("goods_id", &R::goodsId),
        T::required("goods_title", &R::goodsTitle),
        T::required("goods_type_id", &R::goodsTypeId),
        T::required("goods_type_pid", &R::goodsTypePid),
        T::required("type_name", &R::typeName),
        T::required("id", &R::id),
        T::required("location_name", &R::locationName),
        T::required("seller_avatar_url", &R::sellerAvatarUrl),
        T::required("seller_id", &R::sellerId),
        T::required("seller_name", &R::sellerName),
        T::required("seller_phase_guide", &R::sellerPhaseGuide),
        T::required("seller_phase_sort", &R::sellerPhaseSort),
        T::required("theme", &R::theme),
        priceFromText("total_price", &R::totalPrice),
        T::required("txim_group_id", &R::tximGroupId),
        T::required("cancel_asker_id", &R::cancelAskerId),
        T::required("status", &R::status),
        priceFromText("refund", &R::refund),
        T::custom(
            "vote_info",
            [](const Json& value, R& r, bool) {
                if (value.is_null())
                    r.voteInfo.reset();
                else if (value.is_object())
                    r.voteInfo = VoteInfo::fromJson(value);
                else
                    jsonrecord::fail("vote_info", "an object");
            },
            [](const R& r) { return r.voteInfo ? r.voteInfo->toJson() : Json(nullptr); }),
        T::required("is_clearing", &R::isClearing),
        T::required("time_after_close", &R::timeAfterClose),
        T::required("updatetime", &R::updatetime),
    };
    return t;
}
} // namespace

ManageOrderData ManageOrderData::fromJson(const Json& json) { return table().read(json); }

Json ManageOrderData::toJson() const { return table().write(*this); }
