/*
 * Turns a waiting upload into JSON and back through one key table, and into text by way of that
 * same JSON.
 */
#include "models/transfer/BGUploadDataModel.h"

#include "models/common/JsonRecord.h"

namespace {
const JsonRecord<BGUploadDataModel>& bGUploadDataModelTable()
{
    using M = BGUploadDataModel;
    using T = JsonRecord<M>;
    static const T t { T::required("AssetId", &M::AssetId), T::required("FilePath", &M::FilePath),
        T::required("OrderId", &M::OrderId), T::required("Name", &M::Name) };
    return t;
}
} // namespace

nlohmann::ordered_json BGUploadDataModel::toJson() const { return bGUploadDataModelTable().write(*this); }

BGUploadDataModel BGUploadDataModel::fromJson(const nlohmann::ordered_json& json)
{
    return bGUploadDataModelTable().read(json);
}

// Without an indent argument dump gives one compact line, so the text holds the same four keys as
// toJson.
QString BGUploadDataModel::toString() const { return QString::fromStdString(toJson().dump()); }
