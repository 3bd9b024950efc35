#include "services/core/FormatNum.h"

#include <cstdlib>

namespace {
// value / divisor with exactly two decimals, rounded half away from zero in
// exact integer arithmetic.
QString twoDecimals(qint64 value, qint64 divisor)
{
    const bool negative = value < 0;
    const __int128 scaled = __int128(std::llabs(value)) * 100;
    const qint64 hundredths = qint64((scaled + divisor / 2) / divisor);
    return QStringLiteral("%1%2.%3")
        .arg(negative ? QStringLiteral("-") : QString())
        .arg(hundredths / 100)
        .arg(hundredths % 100, 2, 10, QLatin1Char('0'));
}
} // namespace

QString FormatNum::formatFileSize(qint64 kilobytes)
{
    if (kilobytes < 1024)
        return QStringLiteral("%1 KB").arg(kilobytes);
    if (kilobytes >= 1048576)
        return twoDecimals(kilobytes, 1048576) + QStringLiteral(" GB");
    return twoDecimals(kilobytes, 1024) + QStringLiteral(" MB");
}
