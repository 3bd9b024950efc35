#pragma once

#include "app_export.h"

#include <QList>
#include <QString>

// The picture folders of an order, in the order a picture moves through them.
enum class BaiduImageDirType { original = 0, recommended = 1, customerChoice = 2, toRefine = 3, refined = 4 };

namespace BaiduImageDir {
// The folder's name on the drive ("未处理原图" …).
APP_EXPORT QString folderName(BaiduImageDirType type);
// "BaiduImageDirType." followed by the member's name.
APP_EXPORT QString text(BaiduImageDirType type);
// All five, in order.
APP_EXPORT const QList<BaiduImageDirType>& all();
} // namespace BaiduImageDir
