/*
 * Holds app-wide configuration values, filled from the settings at first and replaced together
 * when setAppConfig supplies others.
 */
#include "services/ConstConfig.h"

#include "services/Settings.h"

void ConstConfig::loadStartingValues()
{
    const Settings& settings = Settings::instance();
    Encrypt = settings.value(Settings::Salt);
    CdnReferer = settings.value(Settings::Referer);
    TximAppId = settings.value(Settings::ChatAppId).toLongLong();
}

void ConstConfig::setAppConfig(const QString& encrypt, const QString& cdnReferer, qint64 tximAppId)
{
    Encrypt = encrypt;
    CdnReferer = cdnReferer;
    TximAppId = tximAppId;
}

void ConstConfig::resetForTest()
{
    // Reloading covers only the three values from the settings; platform and deviceId are reset
    // separately.
    loadStartingValues();
    platform.clear();
    deviceId = QStringLiteral("unknown");
}
