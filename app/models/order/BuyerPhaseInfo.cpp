/*
 * Reads and writes the buyer's side of an order phase through one shared table. All four entries
 * are required, so leaving out buyer_route throws JsonReadError rather than giving an empty text.
 */
#include "models/order/BuyerPhaseInfo.h"

#include "models/common/JsonRecord.h"

namespace {
const JsonRecord<BuyerPhaseInfo>& buyerPhaseInfoTable()
{
    using T = JsonRecord<BuyerPhaseInfo>;
    static const T t {
        T::required("buyer_action", &BuyerPhaseInfo::buyerAction),
        T::required("buyer_guide", &BuyerPhaseInfo::buyerGuide),
        T::required("buyer_phase_sort", &BuyerPhaseInfo::buyerPhaseSort),
        T::required("buyer_route", &BuyerPhaseInfo::buyerRoute),
    };
    return t;
}
} // namespace

BuyerPhaseInfo BuyerPhaseInfo::fromJson(const nlohmann::ordered_json& json) { return buyerPhaseInfoTable().read(json); }

nlohmann::ordered_json BuyerPhaseInfo::toJson() const { return buyerPhaseInfoTable().write(*this); }
