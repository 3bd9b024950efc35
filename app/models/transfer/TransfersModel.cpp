/*
 * Stores transfer tasks as JSON and restores them, singly or as a list, through one key table. A
 * list is read item by item with the same reader as a single task.
 */
#include "models/transfer/TransfersModel.h"

#include "models/common/JsonRecord.h"

namespace {
const JsonRecord<TransfersModel>& transfersModelTable()
{
    using M = TransfersModel;
    using T = JsonRecord<M>;
    // An unset nullable field is written as null and an unset maybe field is left out. Fields with
    // no entry, such as removed and failure, come back with their defaults.
    static const T t { T::required("id", &M::id), T::required("isBaiduDisk", &M::isBaiduDisk),
        T::required("orderId", &M::orderId), T::required("title", &M::title), T::required("path", &M::path),
        T::required("savePath", &M::savePath), T::required("status", &M::status), T::required("imgSize", &M::imgSize),
        T::required("imgWidth", &M::imgWidth), T::required("imgHeight", &M::imgHeight),
        T::required("imgSent", &M::imgSent), T::nullable("modifyTime", &M::modifyTime),
        T::required("isUpload", &M::isUpload), T::nullable("assetId", &M::assetId),
        T::nullable("compressedImgUrl", &M::compressedImgUrl), T::nullable("baiduTask", &M::baiduTask),
        T::required("needWatermark", &M::needWatermark), T::maybe("unrecorded", &M::unrecorded),
        T::maybe("contentMd5", &M::contentMd5), T::maybe("uploadedHere", &M::uploadedHere),
        T::maybe("storedUrls", &M::storedUrls), T::maybe("createSent", &M::createSent) };
    return t;
}
} // namespace

TransfersModel TransfersModel::fromMap(const nlohmann::ordered_json& map) { return transfersModelTable().read(map); }

nlohmann::ordered_json TransfersModel::toMap() const { return transfersModelTable().write(*this); }

QList<TransfersModel> TransfersModel::fromMapList(const nlohmann::ordered_json& list)
{
    // Without this check a null would be walked as an empty list and pass for having no tasks.
    if (!list.is_array())
        throw JsonReadError("the task list is not a list");
    // Filled locally and returned only when complete: if the third of five items throws, the two
    // already read are dropped with it.
    QList<TransfersModel> tasks;
    tasks.reserve(static_cast<qsizetype>(list.size()));
    for (const auto& item : list)
        tasks.append(fromMap(item));
    return tasks;
}
