/*
 * Turns a time stamp into a short label by testing ranges from nearest to farthest, each test
 * relying on the earlier ones having returned.
 */
#include "platform/chat/kit/ChatTimeText.h"

#include <QTimeZone>

namespace kolvane::chat {

QString ChatTimeText::text(qint64 seconds, const QDateTime& now)
{
    // 1 January 1971, UTC.
    if (seconds < 31536000)
        return {};
    // Taken in the zone of `now`, so that both dates below belong to the same calendar.
    const QDateTime then = QDateTime::fromSecsSinceEpoch(seconds, now.timeZone());
    const qint64 minutes = then.secsTo(now) / 60;
    // Calendar days: a message of yesterday morning is "昨天" even when more
    // than 24 hours have passed since.
    const qint64 days = then.date().daysTo(now.date());
    // A time ahead of `now` also lands here: its minutes are zero or negative, which gives "现在".
    if (days < 1) {
        if (minutes < 2)
            return QStringLiteral("现在");
        if (minutes <= 59)
            return QStringLiteral("%1 分钟前").arg(minutes);
        return QStringLiteral("%1:%2").arg(then.time().hour()).arg(then.time().minute(), 2, 10, QLatin1Char('0'));
    }
    if (days == 1)
        return QStringLiteral("昨天");
    if (days == 2)
        return QStringLiteral("前天");
    // Stops at six days, as the seventh would carry today's weekday name.
    if (days <= 6) {
        static const QStringList names { QStringLiteral("星期一"), QStringLiteral("星期二"), QStringLiteral("星期三"),
            QStringLiteral("星期四"), QStringLiteral("星期五"), QStringLiteral("星期六"), QStringLiteral("星期天") };
        // dayOfWeek() runs from 1 for Monday to 7 for Sunday, so Wednesday takes index 2.
        return names.at(then.date().dayOfWeek() - 1);
    }
    const QString monthDay = QStringLiteral("%1/%2")
                                 .arg(then.date().month(), 2, 10, QLatin1Char('0'))
                                 .arg(then.date().day(), 2, 10, QLatin1Char('0'));
    if (then.date().year() == now.date().year())
        return monthDay;
    return QStringLiteral("%1/%2").arg(then.date().year()).arg(monthDay);
}

} // namespace kolvane::chat
