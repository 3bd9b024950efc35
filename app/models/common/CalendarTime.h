#pragma once

#include "app_export.h"

#include <QDateTime>

// The calendar's times: the server speaks whole seconds since the epoch, the
// user local wall-clock dates and times.
class APP_EXPORT CalendarTime {
public:
    // Seconds as a local date-time (milliseconds times 1000, not UTC); an
    // invalid date-time when the milliseconds do not fit or name no date.
    static QDateTime fromSeconds(qint64 seconds);
    // Whether the seconds name a date at all: a record carrying other
    // seconds is malformed.
    static bool isDate(qint64 seconds);

    // A local wall-clock date and time. One that a daylight-saving change
    // skips (02:30 on the night clocks go forward) becomes the time after the
    // gap (03:30); left alone it would be an invalid date-time with empty
    // texts and wrong comparisons.
    static QDateTime wallClock(const QDate& date, const QTime& time);
};
