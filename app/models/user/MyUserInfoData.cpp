#include "models/user/MyUserInfoData.h"

#include "models/common/JsonFields.h"

using Json = nlohmann::ordered_json;

namespace {
// Missing or null gives nothing; any other value must have the wanted type.
const Json* optional(const Json& object, const char* key)
{
    if (!object.is_object())
        throw JsonReadError("not an object");
    const auto it = object.find(key);
    return it == object.end() || it->is_null() ? nullptr : &*it;
}

QString optionalText(const Json& object, const char* key)
{
    const Json* value = optional(object, key);
    if (!value)
        return {};
    if (!value->is_string())
        throw JsonReadError(std::string("\"") + key + "\" is not a text");
    return QString::fromStdString(value->get<std::string>());
}

qint64 optionalInteger(const Json& object, const char* key)
{
    const Json* value = optional(object, key);
    if (!value)
        return 0;
    if (!value->is_number_integer())
        throw JsonReadError(std::string("\"") + key + "\" is not an integer");
    return value->get<qint64>();
}

bool optionalBool(const Json& object, const char* key)
{
    const Json* value = optional(object, key);
    if (!value)
        return false;
    if (!value->is_boolean())
        throw JsonReadError(std::string("\"") + key + "\" is not a truth value");
    return value->get<bool>();
}

QList<Chapters> chaptersOf(const Json& object)
{
    const Json& list = JsonFields::require(object, "chapters");
    if (!list.is_array())
        throw JsonReadError("\"chapters\" is not a list");
    QList<Chapters> chapters;
    for (const Json& item : list)
        chapters.append(Chapters::fromJson(item));
    return chapters;
}
} // namespace

MyUserInfoData MyUserInfoData::fromJson(const Json& j)
{
    using F = JsonFields;
    MyUserInfoData d;
    d.accumBuy = F::requireInteger(j, "accum_buy");
    d.accumSell = F::requireInteger(j, "accum_sell");
    d.avatarUrl = F::requireText(j, "avatar_url");
    d.watermarkUrl = F::requireText(j, "watermark_url");
    d.birthday = F::requireInteger(j, "birthday");
    d.chapters = chaptersOf(j);
    d.createtime = F::requireInteger(j, "createtime");
    d.education = F::requireText(j, "education");
    d.email = F::requireText(j, "email");
    d.gender = F::requireInteger(j, "gender");
    d.intro = F::requireText(j, "intro");
    d.location = F::requireText(j, "location");
    d.name = F::requireText(j, "name");
    d.numContents = F::requireInteger(j, "num_contents");
    d.numFans = F::requireInteger(j, "num_fans");
    d.numFollows = F::requireInteger(j, "num_follows");
    d.numReceivedComments = F::requireInteger(j, "num_received_comments");
    d.numReceivedFavorites = F::requireInteger(j, "num_received_favorites");
    d.numReceivedForwards = F::requireInteger(j, "num_received_forwards");
    d.numReceivedLikes = F::requireInteger(j, "num_received_likes");
    d.numUnreadComments = F::requireInteger(j, "num_unread_comments");
    d.numUnreadFavorites = F::requireInteger(j, "num_unread_favorites");
    d.numUnreadFans = F::requireInteger(j, "num_unread_fans");
    d.numUnreadLikes = F::requireInteger(j, "num_unread_likes");
    d.phone = F::requireText(j, "phone");
    d.status = F::requireInteger(j, "status");
    d.work = F::requireText(j, "work");
    d.allowRecommend = F::requireBool(j, "allow_recommend");
    d.identityVerification = F::requireBool(j, "identity_verification");
    const Json& settings = F::require(j, "notification_settings");
    if (!settings.is_object())
        throw JsonReadError("\"notification_settings\" is not an object");
    d.notificationSettings = NotificationSettings::fromJson(settings);
    d.style = F::requireText(j, "style");
    d.equipmentInfo = optionalText(j, "equipment_info");
    d.equipmentValue = optionalText(j, "equipment_value");
    d.mbti = optionalText(j, "mbti");
    d.isJury = optionalBool(j, "is_jury");
    d.juryType = optionalInteger(j, "jury_type");
    d.accumQezBuy = optionalInteger(j, "accum_qez_buy");
    d.accumModelBuy = optionalInteger(j, "accum_model_buy");
    d.accumActivityBuy = optionalInteger(j, "accum_activity_buy");
    d.recentQezJudge = F::lenientReal(j, "recent_qez_judge");
    d.recentModelJudge = F::lenientReal(j, "recent_model_judge");
    d.recentActivityJudge = F::lenientReal(j, "recent_activity_judge");
    d.isOverdue = optionalBool(j, "is_overdue");
    d.lastOverdueTime = optionalInteger(j, "last_overdue_time");
    d.cloudSpaceQuota = optionalInteger(j, "cloud_space_quota");
    d.allowModelArchive = optionalBool(j, "allow_model_archive");
    d.isRealnameVerified = optionalBool(j, "is_realname_verified");
    d.backgroundImgUrl = optionalText(j, "background_img_url");
    d.trueBirthday = F::requireInteger(j, "true_birthday");
    return d;
}

Json MyUserInfoData::toJson() const
{
    const auto s = [](const QString& v) { return v.toStdString(); };
    Json list = Json::array();
    for (const Chapters& chapter : chapters)
        list.push_back(chapter.toJson());

    Json j = Json::object();
    j["accum_buy"] = accumBuy;
    j["accum_sell"] = accumSell;
    j["avatar_url"] = s(avatarUrl);
    j["watermark_url"] = s(watermarkUrl);
    j["birthday"] = birthday;
    j["chapters"] = list;
    j["createtime"] = createtime;
    j["education"] = s(education);
    j["email"] = s(email);
    j["gender"] = gender;
    j["intro"] = s(intro);
    j["location"] = s(location);
    j["name"] = s(name);
    j["num_contents"] = numContents;
    j["num_fans"] = numFans;
    j["num_follows"] = numFollows;
    j["num_received_comments"] = numReceivedComments;
    j["num_received_favorites"] = numReceivedFavorites;
    j["num_received_forwards"] = numReceivedForwards;
    j["num_received_likes"] = numReceivedLikes;
    j["num_unread_comments"] = numUnreadComments;
    j["num_unread_favorites"] = numUnreadFavorites;
    j["num_unread_fans"] = numUnreadFans;
    j["num_unread_likes"] = numUnreadLikes;
    j["phone"] = s(phone);
    j["status"] = status;
    j["work"] = s(work);
    j["allow_recommend"] = allowRecommend;
    j["identity_verification"] = identityVerification;
    j["notification_settings"] = notificationSettings.toJson();
    j["style"] = s(style);
    j["equipment_info"] = s(equipmentInfo);
    j["equipment_value"] = s(equipmentValue);
    j["mbti"] = s(mbti);
    j["is_jury"] = isJury;
    j["jury_type"] = juryType;
    j["accum_qez_buy"] = accumQezBuy;
    j["accum_model_buy"] = accumModelBuy;
    j["accum_activity_buy"] = accumActivityBuy;
    j["recent_qez_judge"] = recentQezJudge;
    j["recent_model_judge"] = recentModelJudge;
    j["recent_activity_judge"] = recentActivityJudge;
    j["is_overdue"] = isOverdue;
    j["last_overdue_time"] = lastOverdueTime;
    j["cloud_space_quota"] = cloudSpaceQuota;
    j["allow_model_archive"] = allowModelArchive;
    j["is_realname_verified"] = isRealnameVerified;
    j["background_img_url"] = s(backgroundImgUrl);
    j["true_birthday"] = trueBirthday;
    return j;
}
