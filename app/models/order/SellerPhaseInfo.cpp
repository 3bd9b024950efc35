/*
 * Moves the seller's phase between JSON and its struct through a single table, built once and used
 * in both directions.
 */
#include "models/order/SellerPhaseInfo.h"

#include "models/common/JsonRecord.h"

namespace {
const JsonRecord<SellerPhaseInfo>& sellerPhaseInfoTable()
{
    using T = JsonRecord<SellerPhaseInfo>;
    // A field added to the struct without an entry here would be neither read nor written, though
    // operator== would still compare it.
    static const T t {
        T::required("seller_action", &SellerPhaseInfo::sellerAction),
        T::required("seller_guide", &SellerPhaseInfo::sellerGuide),
        T::required("seller_phase_sort", &SellerPhaseInfo::sellerPhaseSort),
        T::required("seller_route", &SellerPhaseInfo::sellerRoute),
    };
    return t;
}
} // namespace

SellerPhaseInfo SellerPhaseInfo::fromJson(const nlohmann::ordered_json& json)
{
    return sellerPhaseInfoTable().read(json);
}

nlohmann::ordered_json SellerPhaseInfo::toJson() const { return sellerPhaseInfoTable().write(*this); }
