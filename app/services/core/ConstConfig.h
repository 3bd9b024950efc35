#pragma once

#include "app_export.h"

#include <QString>

struct AppConfigData;

// Configuration values of the run. Salt, referer and chat app id start from the
// settings and are replaced once the server's configuration has been applied.
class APP_EXPORT ConstConfig {
public:
    static inline QString Encrypt; // the request-signature salt; never shown or logged
    static inline QString CdnReferer;
    static inline qint64 TximAppId = 0;
    static inline QString platform;
    static inline QString deviceId = QStringLiteral("unknown");
    // The store's text watermark, in the URL-safe Base64 its "text_" parameter
    // takes ("Ostrela").
    static inline const QString watermarkText = QStringLiteral("T3N0cmVsYQ");

    // Takes the starting values from the `salt`, `referer` and `chat_app_id` settings.
    static void loadStartingValues();
    static void setAppConfig(const QString& encrypt, const QString& cdnReferer, qint64 tximAppId);
    // False (with the reason) when "TximAppId" is not a decimal integer; then
    // nothing is changed.
    static bool setAppConfig(const AppConfigData& config, QString* error = nullptr);

    static void resetForTest();
};
