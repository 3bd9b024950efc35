/*
 * Maps each picture folder type to its drive name and its text form, and lists the types in order.
 * The two switches and the list are kept by hand, so a new type has to be added to all three.
 */
#include "models/baiduDisk/BaiduImageDirType.h"

namespace BaiduImageDir {

QString folderName(BaiduImageDirType type)
{
    switch (type) {
    case BaiduImageDirType::original:
        return QStringLiteral("未处理原图");
    case BaiduImageDirType::recommended:
        return QStringLiteral("已推荐原图");
    case BaiduImageDirType::customerChoice:
        return QStringLiteral("顾客初选");
    case BaiduImageDirType::toRefine:
        return QStringLiteral("待精修");
    case BaiduImageDirType::refined:
        return QStringLiteral("已精修");
    }
    // Reached only by a number cast to the type without being a member, such as 5; the result is
    // then a null string. Leaving out a default case lets the compiler warn about a member not
    // handled.
    return {};
}

QString text(BaiduImageDirType type)
{
    switch (type) {
    case BaiduImageDirType::original:
        return QStringLiteral("BaiduImageDirType.original");
    case BaiduImageDirType::recommended:
        return QStringLiteral("BaiduImageDirType.recommended");
    case BaiduImageDirType::customerChoice:
        return QStringLiteral("BaiduImageDirType.customerChoice");
    case BaiduImageDirType::toRefine:
        return QStringLiteral("BaiduImageDirType.toRefine");
    case BaiduImageDirType::refined:
        return QStringLiteral("BaiduImageDirType.refined");
    }
    return {};
}

// The reference stays valid for the rest of the run, as the list is built once and kept.
const QList<BaiduImageDirType>& all()
{
    static const QList<BaiduImageDirType> types { BaiduImageDirType::original, BaiduImageDirType::recommended,
        BaiduImageDirType::customerChoice, BaiduImageDirType::toRefine, BaiduImageDirType::refined };
    return types;
}

} // namespace BaiduImageDir
