#pragma once

#include "app_export.h"

#include <QString>

// Takes secrets out of any text bound for the console or the log: the session
// token, the header salt, secrets registered by other services, and the values
// of token-like parameters in addresses.
class APP_EXPORT LogRedactor {
public:
    static QString scrub(const QString& text);
    // Drive and object-store credentials register here when they arrive.
    static void addSecret(const QString& secret);
    static void resetForTest();

    static inline const QString Mask = QStringLiteral("***");
};
