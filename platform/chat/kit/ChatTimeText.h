#pragma once

#include "app_export.h"

#include <QDateTime>
#include <QString>

namespace kolvane::chat {

// The short time text of a conversation row ("现在", "5 分钟前", "昨天", "星期三",
// "03/04", "2025/03/04"), for a time in seconds since the epoch seen at `now`
// (local time). Empty for a time before 1971.
class APP_EXPORT ChatTimeText {
public:
    static QString text(qint64 seconds, const QDateTime& now);
};

} // namespace kolvane::chat
