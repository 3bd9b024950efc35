/*
 * Turns a moment into its local-time day text, and a strict day text back into the start of that
 * local day.
 */
#include "utils/DateUtil.h"

#include <QRegularExpression>

QString DateUtil::formatDate(const QDateTime& dateTime)
{
    return dateTime.toLocalTime().date().toString(QStringLiteral("yyyyMMdd"));
}

std::optional<QDateTime> DateUtil::getDateTime(const QString& text)
{
    static const QRegularExpression eightDigits(QStringLiteral("^[0-9]{8}$"));
    if (!eightDigits.match(text).hasMatch())
        return std::nullopt;
    const QDate date = QDate::fromString(text, QStringLiteral("yyyyMMdd"));
    // Eight digits can still be no date: 20240230 ends here.
    if (!date.isValid())
        return std::nullopt;
    return date.startOfDay();
}
