/*
 * Converts between dates, display texts and whole epoch seconds, with display texts and business
 * hours in local time.
 */
#include "services/core/FormatDate.h"

#include <QTimeZone>

QString FormatDate::dateTime2Str(const QDateTime& dateTime)
{
    return dateTime.toLocalTime().toString(QStringLiteral("yyyy年MM月dd日 HH:mm"));
}

std::optional<QString> FormatDate::int2DateTime(qint64 seconds)
{
    // Checked before multiplying by 1000, which could otherwise overflow; the limit is
    // 8,640,000,000,000 seconds on either side of the epoch.
    if (seconds > MaxMilliseconds / 1000 || seconds < -MaxMilliseconds / 1000)
        return std::nullopt;
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(seconds * 1000, Qt::LocalTime);
    if (!local.isValid())
        return std::nullopt;
    return local.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// For example, 1999 ms gives 1 and -1500 ms gives -1, not -2.
qint64 FormatDate::dateTime2Int(const QDateTime& dateTime)
{
    // Integer division truncates toward zero, also before the epoch.
    return dateTime.toMSecsSinceEpoch() / 1000;
}

qint64 FormatDate::detailTime2Int(std::optional<int> hour, std::optional<int> minute)
{
    if (!hour || !minute)
        return 0;
    const QDate day(2024, 1, 1);
    const QTime time(*hour, *minute);
    if (time.isValid())
        return dateTime2Int(QDateTime(day, time, Qt::LocalTime));
    // Out-of-range parts roll over into the neighbouring hours and days.
    const QDateTime midnight(day, QTime(0, 0), Qt::LocalTime);
    // Hour 9 with minute 75 is no valid QTime, so 9 * 3600 + 75 * 60 = 36900 seconds are added to
    // midnight, which gives 10:15.
    return dateTime2Int(midnight.addSecs(qint64(*hour) * 3600 + qint64(*minute) * 60));
}
