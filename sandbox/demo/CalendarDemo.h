#pragma once

#include <QDate>

class PlatformDouble;

// The demo account's calendar for local runs: this week's appointments with
// customers of each kind, custom schedules and weekly business hours.
namespace CalendarDemo {
void install(PlatformDouble& platform, qint64 userId, const QDate& today = QDate::currentDate());
}
