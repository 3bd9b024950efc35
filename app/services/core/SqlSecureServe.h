#pragma once

#include "app_export.h"

#include <QString>

// Cleans a search text before it becomes the "keywords" of a list request.
class APP_EXPORT SqlSecureServe {
public:
    static constexpr qsizetype MaxLength = 100;

    // Drops ' = and ", trims, folds every run of white space into one blank
    // and keeps the first 100 UTF-16 units.
    static QString preprocessKeywords(const QString& text);
};
