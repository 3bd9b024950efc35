#pragma once

#include "app_export.h"

#include <QString>

#include <nlohmann/json.hpp>

// One user offered after "@". Every key required and of its kind
// (JsonReadError otherwise).
struct APP_EXPORT SearchUserListData {
    qint64 accumSell = 0;
    QString avatarUrl;
    qint64 followMeId = 0;
    qint64 id = 0;
    QString intro;
    bool isFollowMe = false;
    bool isMyFollow = false;
    qint64 myFollowId = 0;
    QString name;
    qint64 numContents = 0;
    qint64 numFollows = 0;
    qint64 numFans = 0;
    qint64 followMeUpdatetime = 0;
    qint64 myFollowUpdatetime = 0;

    static SearchUserListData fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    // One line for the console: the record's name and its main fields.
    QString toString() const;
    bool operator==(const SearchUserListData&) const = default;
};
