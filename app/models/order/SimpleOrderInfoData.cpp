/*
 * Maps an order summary, with its two nested phase records, to and from JSON. Reading and writing
 * both hand the whole job to one constant table, so they share its keys and have no mutable state
 * between calls.
 */
#include "models/order/SimpleOrderInfoData.h"

#include "models/common/JsonRecord.h"

namespace {
const JsonRecord<SimpleOrderInfoData>& simpleOrderInfoDataTable()
{
    using T = JsonRecord<SimpleOrderInfoData>;
    // The keys are matched as spelled, so "waitting_require_id" must keep its double t: with
    // another spelling the required key would not be found and the reply would be refused. The
    // seller's phase brings its own required keys, so a summary whose "seller_phase_info" lacks
    // "seller_route" does not read either. Prices are carried as text, so "12.50" is written back
    // as "12.50" and not as 12.5.
    static const T t {
        T::required("begin_time", &SimpleOrderInfoData::beginTime),
        T::required("buyer_id", &SimpleOrderInfoData::buyerId),
        T::required("buyer_phase_info", &SimpleOrderInfoData::buyerPhaseInfo),
        T::required("end_time", &SimpleOrderInfoData::endTime),
        T::required("goods_id", &SimpleOrderInfoData::goodsId),
        T::required("cover_url", &SimpleOrderInfoData::coverUrl),
        T::required("goods_type_id", &SimpleOrderInfoData::goodsTypeId),
        T::required("goods_type_pid", &SimpleOrderInfoData::goodsTypePid),
        T::required("location_id", &SimpleOrderInfoData::locationId),
        T::required("location_name", &SimpleOrderInfoData::locationName),
        T::required("num_buyer", &SimpleOrderInfoData::numBuyer),
        T::required("seller_id", &SimpleOrderInfoData::sellerId),
        T::required("seller_phase_info", &SimpleOrderInfoData::sellerPhaseInfo),
        T::required("total_price", &SimpleOrderInfoData::totalPrice),
        T::required("refund", &SimpleOrderInfoData::refund),
        T::required("base_price", &SimpleOrderInfoData::basePrice),
        T::required("add_expense_people", &SimpleOrderInfoData::addExpensePeople),
        T::required("add_expense_trans", &SimpleOrderInfoData::addExpenseTrans),
        T::required("add_expense_service", &SimpleOrderInfoData::addExpenseService),
        T::required("add_expense_assistant", &SimpleOrderInfoData::addExpenseAssistant),
        T::required("discount", &SimpleOrderInfoData::discount),
        T::required("type_name", &SimpleOrderInfoData::typeName),
        T::required("goods_title", &SimpleOrderInfoData::goodsTitle),
        T::required("theme", &SimpleOrderInfoData::theme),
        T::required("location_address", &SimpleOrderInfoData::locationAddress),
        T::required("location_city", &SimpleOrderInfoData::locationCity),
        T::required("waitting_require_id", &SimpleOrderInfoData::waittingRequireId),
        T::required("store_choice", &SimpleOrderInfoData::storeChoice),
        T::required("status", &SimpleOrderInfoData::status),
        T::required("cancel_asker_id", &SimpleOrderInfoData::cancelAskerId),
        T::required("buyer_name", &SimpleOrderInfoData::buyerName),
        T::required("seller_name", &SimpleOrderInfoData::sellerName),
        T::required("buyer_avatar_url", &SimpleOrderInfoData::buyerAvatarUrl),
        T::required("seller_avatar_url", &SimpleOrderInfoData::sellerAvatarUrl),
        T::required("txim_group_id", &SimpleOrderInfoData::tximGroupId),
        T::required("is_public_open", &SimpleOrderInfoData::isPublicOpen),
    };
    return t;
}
} // namespace

// The record is returned by value only once the table has read it; when a key fails, the exception
// leaves the caller with no half-filled summary.
SimpleOrderInfoData SimpleOrderInfoData::fromJson(const nlohmann::ordered_json& json)
{
    return simpleOrderInfoDataTable().read(json);
}

// Writes under the same keys that fromJson looks up, so the result can be read back.
nlohmann::ordered_json SimpleOrderInfoData::toJson() const { return simpleOrderInfoDataTable().write(*this); }
