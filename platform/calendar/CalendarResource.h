#pragma once

#include <QColor>
#include <QString>
#include <QUrl>

namespace kolvane::calendar {

// One row of the timeline layouts.
struct CalendarResource {
    QString displayName;
    qint64 id = 0;
    QUrl image;
    QColor color;

    bool operator==(const CalendarResource&) const = default;
};

} // namespace kolvane::calendar
