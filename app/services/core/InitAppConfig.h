#pragma once

#include "app_export.h"

#include <QCoroTask>

// Fetches the encrypted application configuration at start, applies it and
// keeps it for the next start; falls back to the kept copy when the server
// cannot supply one. Never fails.
class APP_EXPORT InitAppConfig {
public:
    static inline const QString Path = QStringLiteral("mobileapp/init/app_config/get_encrypted_app_config");
    static inline const QString ErrorPrefix = QStringLiteral("InitAppConfig initEncrypt error: ");

    // True when a fresh configuration was applied, false when the saved copy
    // (or nothing) was used. The stored user id and token are loaded either way.
    static QCoro::Task<bool> initEncrypt();
};
