#include "services/core/FormatCount.h"

QString FormatCount::simpleCount(qint64 count)
{
    if (count <= 10000)
        return QString::number(count);
    // Tenths of ten thousand, rounded half away from zero in exact integers so
    // that no binary fraction tips a tie.
    const qint64 tenths = (count + 500) / 1000;
    return QStringLiteral("%1.%2w").arg(tenths / 10).arg(tenths % 10);
}
