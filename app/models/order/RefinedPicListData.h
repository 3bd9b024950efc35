#pragma once

#include "app_export.h"
#include "utils/ObservableInt.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <memory>

// One refined picture as the platform records it. The order pictures page
// matches `name` against its drive pictures; the rest is carried.
struct APP_EXPORT RefinedPicListData {
    qint64 id = 0;
    QString name;
    qint64 size = 0;
    qint64 createtime = 0;
    qint64 updatetime = 0;
    QString url;
    QString compressedImgUrl;
    QString contrastImgUrl;
    // Views may follow it; copies of a record share it, as they stand for the
    // same picture. Never null.
    std::shared_ptr<ObservableInt> isMultiChosen = std::make_shared<ObservableInt>(0);
    bool enableDisplay = false;
    bool isLifePhoto = false;

    // Every key required but "is_multi_chosen" (absent or null: 0).
    // JsonReadError otherwise.
    static RefinedPicListData fromJson(const nlohmann::ordered_json& json);
    // "is_multi_chosen" written with its current value.
    nlohmann::ordered_json toJson() const;
};
