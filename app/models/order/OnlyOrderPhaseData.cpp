/*
 * Reads and writes the phase record through one table that pairs each JSON key with its field, so
 * both directions use the same keys.
 */
#include "models/order/OnlyOrderPhaseData.h"

#include "models/common/JsonRecord.h"

namespace {
const JsonRecord<OnlyOrderPhaseData>& onlyOrderPhaseDataTable()
{
    using T = JsonRecord<OnlyOrderPhaseData>;
    // Built on the first call and reused by later ones; the language makes that first build
    // thread-safe.
    static const T t {
        T::required("buyer_phase_sort", &OnlyOrderPhaseData::buyerPhaseSort),
        T::required("seller_phase_sort", &OnlyOrderPhaseData::sellerPhaseSort),
        T::required("status", &OnlyOrderPhaseData::status),
    };
    return t;
}
} // namespace

OnlyOrderPhaseData OnlyOrderPhaseData::fromJson(const nlohmann::ordered_json& json)
{
    return onlyOrderPhaseDataTable().read(json);
}

nlohmann::ordered_json OnlyOrderPhaseData::toJson() const { return onlyOrderPhaseDataTable().write(*this); }
