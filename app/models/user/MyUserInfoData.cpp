/*
 * Converts a user's profile to and from JSON through one long static table that binds each key to
 * a member. The kind of entry decides how strict the read is: required keys must be there,
 * optional ones may be missing or null, and lenient ones accept badly typed values as well. The
 * chapters and notification settings inside are records with tables of their own.
 */
#include "models/user/MyUserInfoData.h"

#include "models/common/JsonRecord.h"

using Json = nlohmann::ordered_json;

namespace {
using MyUserInfoDataRecord = JsonRecord<MyUserInfoData>;
// The table is built on the first call and shared by later ones; C++ makes that first construction
// happen once even when threads call together. It is const and lives until the program ends, so
// the returned reference may be kept.
const MyUserInfoDataRecord& myUserInfoDataTable()
{
    using D = MyUserInfoData;
    // A member without an entry here would keep its default on reading and be left out on writing,
    // so a new field needs both. Adding it as required makes a profile without the key fail as a
    // whole; optional avoids that. The optional members are plain values, not std::optional: a
    // missing "is_jury" and an explicit false both end as false and compare equal. For a lenient
    // key, the text "4.5" reads as 4.5 and "abc" as 0. "true_birthday" is required although it
    // stands after the optional keys.
    static const MyUserInfoDataRecord t {
        MyUserInfoDataRecord::required("accum_buy", &D::accumBuy),
        MyUserInfoDataRecord::required("accum_sell", &D::accumSell),
        MyUserInfoDataRecord::required("avatar_url", &D::avatarUrl),
        MyUserInfoDataRecord::required("watermark_url", &D::watermarkUrl),
        MyUserInfoDataRecord::required("birthday", &D::birthday),
        MyUserInfoDataRecord::required("chapters", &D::chapters),
        MyUserInfoDataRecord::required("createtime", &D::createtime),
        MyUserInfoDataRecord::required("education", &D::education),
        MyUserInfoDataRecord::required("email", &D::email),
        MyUserInfoDataRecord::required("gender", &D::gender),
        MyUserInfoDataRecord::required("intro", &D::intro),
        MyUserInfoDataRecord::required("location", &D::location),
        MyUserInfoDataRecord::required("name", &D::name),
        MyUserInfoDataRecord::required("num_contents", &D::numContents),
        MyUserInfoDataRecord::required("num_fans", &D::numFans),
        MyUserInfoDataRecord::required("num_follows", &D::numFollows),
        MyUserInfoDataRecord::required("num_received_comments", &D::numReceivedComments),
        MyUserInfoDataRecord::required("num_received_favorites", &D::numReceivedFavorites),
        MyUserInfoDataRecord::required("num_received_forwards", &D::numReceivedForwards),
        MyUserInfoDataRecord::required("num_received_likes", &D::numReceivedLikes),
        MyUserInfoDataRecord::required("num_unread_comments", &D::numUnreadComments),
        MyUserInfoDataRecord::required("num_unread_favorites", &D::numUnreadFavorites),
        MyUserInfoDataRecord::required("num_unread_fans", &D::numUnreadFans),
        MyUserInfoDataRecord::required("num_unread_likes", &D::numUnreadLikes),
        MyUserInfoDataRecord::required("phone", &D::phone),
        MyUserInfoDataRecord::required("status", &D::status),
        MyUserInfoDataRecord::required("work", &D::work),
        MyUserInfoDataRecord::required("allow_recommend", &D::allowRecommend),
        MyUserInfoDataRecord::required("identity_verification", &D::identityVerification),
        MyUserInfoDataRecord::required("notification_settings", &D::notificationSettings),
        MyUserInfoDataRecord::required("style", &D::style),
        MyUserInfoDataRecord::optional("equipment_info", &D::equipmentInfo),
        MyUserInfoDataRecord::optional("equipment_value", &D::equipmentValue),
        MyUserInfoDataRecord::optional("mbti", &D::mbti),
        MyUserInfoDataRecord::optional("is_jury", &D::isJury),
        MyUserInfoDataRecord::optional("jury_type", &D::juryType),
        MyUserInfoDataRecord::optional("accum_qez_buy", &D::accumQezBuy),
        MyUserInfoDataRecord::optional("accum_model_buy", &D::accumModelBuy),
        MyUserInfoDataRecord::optional("accum_activity_buy", &D::accumActivityBuy),
        MyUserInfoDataRecord::lenient("recent_qez_judge", &D::recentQezJudge),
        MyUserInfoDataRecord::lenient("recent_model_judge", &D::recentModelJudge),
        MyUserInfoDataRecord::lenient("recent_activity_judge", &D::recentActivityJudge),
        MyUserInfoDataRecord::optional("is_overdue", &D::isOverdue),
        MyUserInfoDataRecord::optional("last_overdue_time", &D::lastOverdueTime),
        MyUserInfoDataRecord::optional("cloud_space_quota", &D::cloudSpaceQuota),
        MyUserInfoDataRecord::optional("allow_model_archive", &D::allowModelArchive),
        MyUserInfoDataRecord::optional("is_realname_verified", &D::isRealnameVerified),
        MyUserInfoDataRecord::optional("background_img_url", &D::backgroundImgUrl),
        MyUserInfoDataRecord::required("true_birthday", &D::trueBirthday),
    };
    return t;
}
} // namespace

// The record is returned by value, so when the read throws, the caller gets no half-filled
// profile.
MyUserInfoData MyUserInfoData::fromJson(const Json& json) { return myUserInfoDataTable().read(json); }

Json MyUserInfoData::toJson() const { return myUserInfoDataTable().write(*this); }
