#pragma once

#include "app_export.h"

#include <QString>

// Short counts for badges and list rows.
class APP_EXPORT FormatCount {
public:
    // Up to 10000 the plain digits; above it tens of thousands with one
    // decimal and "w" (123456 → "12.3w").
    static QString simpleCount(qint64 count);
};
