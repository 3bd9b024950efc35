#pragma once

#include "app_export.h"

#include <QString>

#include <nlohmann/json.hpp>

// One topic offered after "#": its text without the "#". Every key required
// and of its kind (JsonReadError otherwise).
struct APP_EXPORT ContentTopicListData {
    qint64 id = 0;
    qint64 numViews = 0;
    QString topic;

    static ContentTopicListData fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    bool operator==(const ContentTopicListData&) const = default;
};
