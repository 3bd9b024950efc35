/*
 * Reads one script record with its four picture lists from JSON, writes it back and can put the
 * pictures in order. Reading leaves the lists as received; only sortPictures orders them, so call
 * it after fromJson where the order matters, and before toJson if the output should be sorted.
 */
#include "models/order/MovieScriptData.h"

#include "models/common/JsonRecord.h"

#include <algorithm>

namespace {
const JsonRecord<MovieScriptData>& movieScriptDataTable()
{
    using R = MovieScriptData;
    using T = JsonRecord<R>;
    // The two ids, sort and the four picture lists are required, so a script without pictures
    // still has to carry the list keys.
    static const T t {
        T::optional("camera_position", &R::cameraPosition),
        T::optional("duration", &R::duration),
        T::optional("focal_length", &R::focalLength),
        T::required("relation_id", &R::relationId),
        T::required("script_id", &R::scriptId),
        T::required("light_image_list", &R::lightImageList),
        T::optional("notes", &R::notes),
        T::required("posture_image_list", &R::postureImageList),
        T::required("reference_image_list", &R::referenceImageList),
        T::required("scene_image_list", &R::sceneImageList),
        T::optional("shooting_scale", &R::shootingScale),
        T::optional("movement", &R::movement),
        T::optional("music", &R::music),
        T::optional("dialog", &R::dialog),
        T::optional("external_link", &R::externalLink),
        T::required("sort", &R::sort),
    };
    return t;
}

template <class Picture> void sortBySort(QList<Picture>& list)
{
    // Pictures with equal sort keep their received order: 2, 1a, 1b becomes 1a, 1b, 2. A plain
    // sort could swap the equal ones.
    std::stable_sort(list.begin(), list.end(), [](const Picture& a, const Picture& b) { return a.sort < b.sort; });
}
} // namespace

MovieScriptData MovieScriptData::fromJson(const nlohmann::ordered_json& json)
{
    return movieScriptDataTable().read(json);
}

nlohmann::ordered_json MovieScriptData::toJson() const { return movieScriptDataTable().write(*this); }

void MovieScriptData::sortPictures()
{
    sortBySort(referenceImageList);
    sortBySort(sceneImageList);
    sortBySort(lightImageList);
    sortBySort(postureImageList);
}
