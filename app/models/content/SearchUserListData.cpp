/*
 * Reads one found user from JSON, writes it back and describes it in a line of text. fromJson and
 * toJson share one table, so each key is read and written by the same entry; toString uses the
 * members directly and needs no table.
 */
#include "models/content/SearchUserListData.h"

#include "models/common/JsonRecord.h"

namespace {
const JsonRecord<SearchUserListData>& searchUserListDataTable()
{
    using R = SearchUserListData;
    using T = JsonRecord<R>;
    // Both update times are required integers, even when is_follow_me or is_my_follow is false;
    // leaving one out throws JsonReadError.
    static const T t { T::required("accum_sell", &R::accumSell), T::required("avatar_url", &R::avatarUrl),
        T::required("follow_me_id", &R::followMeId), T::required("id", &R::id), T::required("intro", &R::intro),
        T::required("is_follow_me", &R::isFollowMe), T::required("is_my_follow", &R::isMyFollow),
        T::required("my_follow_id", &R::myFollowId), T::required("name", &R::name),
        T::required("num_contents", &R::numContents), T::required("num_follows", &R::numFollows),
        T::required("num_fans", &R::numFans), T::required("follow_me_updatetime", &R::followMeUpdatetime),
        T::required("my_follow_updatetime", &R::myFollowUpdatetime) };
    return t;
}
} // namespace

SearchUserListData SearchUserListData::fromJson(const nlohmann::ordered_json& json)
{
    return searchUserListDataTable().read(json);
}
nlohmann::ordered_json SearchUserListData::toJson() const { return searchUserListDataTable().write(*this); }

QString SearchUserListData::toString() const
{
    // One arg call fills all six places together, so a user name holding "%3" is printed as it is.
    return QStringLiteral("SearchUserListData(id: %1, name: %2, numContents: %3, numFans: %4, isMyFollow: %5, "
                          "isFollowMe: %6)")
        .arg(QString::number(id), name, QString::number(numContents), QString::number(numFans),
            isMyFollow ? QStringLiteral("true") : QStringLiteral("false"),
            isFollowMe ? QStringLiteral("true") : QStringLiteral("false"));
}
