/*
 * Reads and writes a move entry through one table of three required text keys, which fixes the
 * written order; a missing, null or non-text value throws JsonReadError, while an empty text
 * passes.
 */
#include "models/baiduDisk/DriveMoveItem.h"

#include "models/common/JsonRecord.h"

namespace {
const JsonRecord<DriveMoveItem>& driveMoveItemTable()
{
    using T = JsonRecord<DriveMoveItem>;
    static const T t { T::required("path", &DriveMoveItem::path), T::required("dest", &DriveMoveItem::dest),
        T::required("newname", &DriveMoveItem::newname) };
    return t;
}
} // namespace

DriveMoveItem DriveMoveItem::fromJson(const nlohmann::ordered_json& json) { return driveMoveItemTable().read(json); }

nlohmann::ordered_json DriveMoveItem::toJson() const { return driveMoveItemTable().write(*this); }
