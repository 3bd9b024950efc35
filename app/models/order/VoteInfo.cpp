/*
 * Reads and writes the vote summary through one table, shared by both directions.
 */
#include "models/order/VoteInfo.h"

#include "models/common/JsonRecord.h"

namespace {
const JsonRecord<VoteInfo>& voteInfoTable()
{
    using T = JsonRecord<VoteInfo>;
    // The refund is carried as text, while the id, the two counts and the time are whole numbers.
    static const T t { T::required("id", &VoteInfo::id), T::required("refund", &VoteInfo::refund),
        T::required("support_buyer_count", &VoteInfo::supportBuyerCount),
        T::required("total_vote_count", &VoteInfo::totalVoteCount), T::required("updatetime", &VoteInfo::updatetime) };
    return t;
}
} // namespace

VoteInfo VoteInfo::fromJson(const nlohmann::ordered_json& json) { return voteInfoTable().read(json); }

nlohmann::ordered_json VoteInfo::toJson() const { return voteInfoTable().write(*this); }
