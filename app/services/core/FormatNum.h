#pragma once

#include "app_export.h"

#include <QString>

// File sizes as the transfer and picture pages show them.
class APP_EXPORT FormatNum {
public:
    // Takes kilobytes (bytes / 1024, remainder dropped): "512 KB", "1.00 MB",
    // "1.00 GB".
    static QString formatFileSize(qint64 kilobytes);
};
