#pragma once

#include "app_export.h"

#include <QDateTime>
#include <QString>

#include <optional>

// The "yyyyMMdd" day texts that name the log files.
class APP_EXPORT DateUtil {
public:
    static QString formatDate(const QDateTime& dateTime);
    // Local midnight of the day, or nothing unless the text is exactly a valid
    // eight-digit date.
    static std::optional<QDateTime> getDateTime(const QString& text);
};
