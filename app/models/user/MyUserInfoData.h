#pragma once

#include "app_export.h"
#include "models/user/Chapters.h"
#include "models/user/NotificationSettings.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

// A user's profile as the platform gives it. The shell's footer shows the
// name and avatar; uploads read the overdue flag and the space allowance; the
// post editor reads the style, name and MBTI; the watermark comes from
// `watermarkUrl`. The other fields are only carried.
struct APP_EXPORT MyUserInfoData {
    qint64 accumBuy = 0;
    qint64 accumSell = 0;
    QString avatarUrl;
    QString watermarkUrl;
    qint64 birthday = 0;
    QList<Chapters> chapters;
    qint64 createtime = 0;
    QString education;
    QString email;
    qint64 gender = 0;
    QString intro;
    QString location;
    QString name;
    qint64 numContents = 0;
    qint64 numFans = 0;
    qint64 numFollows = 0;
    qint64 numReceivedComments = 0;
    qint64 numReceivedFavorites = 0;
    qint64 numReceivedForwards = 0;
    qint64 numReceivedLikes = 0;
    qint64 numUnreadComments = 0;
    qint64 numUnreadFavorites = 0;
    qint64 numUnreadFans = 0;
    qint64 numUnreadLikes = 0;
    QString phone;
    qint64 status = 0;
    QString work;
    bool allowRecommend = false;
    bool identityVerification = false;
    NotificationSettings notificationSettings;
    QString style;
    QString equipmentInfo;
    QString equipmentValue;
    QString mbti;
    bool isJury = false;
    qint64 juryType = 0;
    qint64 accumQezBuy = 0;
    qint64 accumModelBuy = 0;
    qint64 accumActivityBuy = 0;
    double recentQezJudge = 0.0;
    double recentModelJudge = 0.0;
    double recentActivityJudge = 0.0;
    bool isOverdue = false;
    qint64 lastOverdueTime = 0;
    qint64 cloudSpaceQuota = 0;
    bool allowModelArchive = false;
    bool isRealnameVerified = false;
    QString backgroundImgUrl;
    qint64 trueBirthday = 0;

    // The older fields are required with their types; the newer ones take
    // their default when missing or null and must have their type otherwise.
    // The three recent judgements read any number or numeric text, else 0.
    // JsonReadError when the object does not fit.
    static MyUserInfoData fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const MyUserInfoData&) const = default;
};
