#include "models/user/MyUserInfoData.h"

#include "models/common/JsonRecord.h"

using Json = nlohmann::ordered_json;

namespace {
using T = JsonRecord<MyUserInfoData>;
const T& table()
{
    using D = MyUserInfoData;
    static const T t {
        T::required("accum_buy", &D::accumBuy),
        T::required("accum_sell", &D::accumSell),
        T::required("avatar_url", &D::avatarUrl),
        T::required("watermark_url", &D::watermarkUrl),
        T::required("birthday", &D::birthday),
        T::required("chapters", &D::chapters),
        T::required("createtime", &D::createtime),
        T::required("education", &D::education),
        T::required("email", &D::email),
        T::required("gender", &D::gender),
        T::required("intro", &D::intro),
        T::required("location", &D::location),
        T::required("name", &D::name),
        T::required("num_contents", &D::numContents),
        T::required("num_fans", &D::numFans),
        T::required("num_follows", &D::numFollows),
        T::required("num_received_comments", &D::numReceivedComments),
        T::required("num_received_favorites", &D::numReceivedFavorites),
        T::required("num_received_forwards", &D::numReceivedForwards),
        T::required("num_received_likes", &D::numReceivedLikes),
        T::required("num_unread_comments", &D::numUnreadComments),
        T::required("num_unread_favorites", &D::numUnreadFavorites),
        T::required("num_unread_fans", &D::numUnreadFans),
        T::required("num_unread_likes", &D::numUnreadLikes),
        T::required("phone", &D::phone),
        T::required("status", &D::status),
        T::required("work", &D::work),
        T::required("allow_recommend", &D::allowRecommend),
        T::required("identity_verification", &D::identityVerification),
        T::required("notification_settings", &D::notificationSettings),
        T::required("style", &D::style),
        T::optional("equipment_info", &D::equipmentInfo),
        T::optional("equipment_value", &D::equipmentValue),
        T::optional("mbti", &D::mbti),
        T::optional("is_jury", &D::isJury),
        T::optional("jury_type", &D::juryType),
        T::optional("accum_qez_buy", &D::accumQezBuy),
        T::optional("accum_model_buy", &D::accumModelBuy),
        T::optional("accum_activity_buy", &D::accumActivityBuy),
        T::lenient("recent_qez_judge", &D::recentQezJudge),
        T::lenient("recent_model_judge", &D::recentModelJudge),
        T::lenient("recent_activity_judge", &D::recentActivityJudge),
        T::optional("is_overdue", &D::isOverdue),
        T::optional("last_overdue_time", &D::lastOverdueTime),
        T::optional("cloud_space_quota", &D::cloudSpaceQuota),
        T::optional("allow_model_archive", &D::allowModelArchive),
        T::optional("is_realname_verified", &D::isRealnameVerified),
        T::optional("background_img_url", &D::backgroundImgUrl),
        T::required("true_birthday", &D::trueBirthday),
    };
    return t;
}
} // namespace

MyUserInfoData MyUserInfoData::fromJson(const Json& json) { return table().read(json); }

Json MyUserInfoData::toJson() const { return table().write(*this); }
