#pragma once

#include "app_export.h"

#include <QString>

#include <nlohmann/json.hpp>

// Which of a shot's four picture lists a picture belongs to. The lists hold
// the same two fields; distinct types keep one list's pictures out of another.
enum class ScriptImageKind { Reference, Scene, Light, Posture };

// One reference picture of a shot: its address and its place in its list,
// counted from 1. Both keys required (JsonReadError otherwise); written as
// {"image_url", "sort"}.
template <ScriptImageKind Kind> struct APP_EXPORT ScriptImageData {
    QString imageUrl;
    qint64 sort = 0;

    static ScriptImageData fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;

    bool operator==(const ScriptImageData&) const = default;
};

extern template struct ScriptImageData<ScriptImageKind::Reference>;
extern template struct ScriptImageData<ScriptImageKind::Scene>;
extern template struct ScriptImageData<ScriptImageKind::Light>;
extern template struct ScriptImageData<ScriptImageKind::Posture>;

using ReferenceImageData = ScriptImageData<ScriptImageKind::Reference>;
using SceneImageData = ScriptImageData<ScriptImageKind::Scene>;
using LightImageData = ScriptImageData<ScriptImageKind::Light>;
using PostureImageData = ScriptImageData<ScriptImageKind::Posture>;
