#pragma once

#include "app_export.h"
#include "models/order/ScriptImageData.h"

#include <QList>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

// One shot of an order's shooting script. Its texts may be absent, which is
// not the same as empty: an absent text reads from a missing key or null and
// is written back as null; "" stays "". The ids are 0 for a shot the server
// has not stored yet.
struct APP_EXPORT MovieScriptData {
    std::optional<QString> cameraPosition;
    std::optional<QString> duration;
    std::optional<QString> focalLength;
    qint64 relationId = 0;
    qint64 scriptId = 0;
    QList<LightImageData> lightImageList;
    std::optional<QString> notes;
    QList<PostureImageData> postureImageList;
    QList<ReferenceImageData> referenceImageList;
    QList<SceneImageData> sceneImageList;
    std::optional<QString> shootingScale;
    std::optional<QString> movement;
    std::optional<QString> music;
    std::optional<QString> dialog;
    std::optional<QString> externalLink;
    qint64 sort = 0;
    // The history picker's mark: false when read, never written.
    bool isSelected = false;

    // Ids, "sort" and the four lists required; JsonReadError otherwise.
    static MovieScriptData fromJson(const nlohmann::ordered_json& json);
    // All sixteen keys, in the order above.
    nlohmann::ordered_json toJson() const;

    // Every list sorted by its pictures' "sort", stably.
    void sortPictures();
    bool operator==(const MovieScriptData&) const = default;
};
