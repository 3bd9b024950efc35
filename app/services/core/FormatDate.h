#pragma once

#include "app_export.h"

#include <QDateTime>
#include <QString>

#include <optional>

// Date texts and the whole seconds the server speaks in.
class APP_EXPORT FormatDate {
public:
    // "yyyy年MM月dd日 HH:mm" in local time.
    static QString dateTime2Str(const QDateTime& dateTime);

    // "yyyy-MM-dd HH:mm" of the local time of that instant; nothing when the
    // instant lies outside the range of dates the client can represent.
    static std::optional<QString> int2DateTime(qint64 seconds);

    // Whole seconds since the epoch, the fraction of a second dropped.
    static qint64 dateTime2Int(const QDateTime& dateTime);

    // Seconds since the epoch of 1 January 2024 at that local time; 0 when
    // either part is missing. Business hours travel in this form.
    static qint64 detailTime2Int(std::optional<int> hour, std::optional<int> minute);

    // The widest instant range accepted (±100,000,000 days around the epoch).
    static constexpr qint64 MaxMilliseconds = 8'640'000'000'000'000;
};
